/*
 * Runs the driver through seeded scripts, from an empty and from a full registry, then checks that
 * its comparison reports changes the model never heard of. Each test builds its own driver, whose
 * destructor clears the registry and sets the switches back.
 */
#include <string>

#include <gtest/gtest.h>

#include "attacker_log.h"
#include "filter_receive_driver.h"
#include "offender_registry.h"
#include "model_checks.h"
#include "sender_record.h"
#include "tier0/dbg.h"

namespace
{
TEST(FilterReceiveModel, SeededScriptsAgreeWithTheModelAtEveryStep)
{
	FilterReceiveDriver driver;
	// Up to 40 scripts of 1 to 400 steps each.
	RunSeededScripts(driver, "FilterReceive", 40, 400,
		{"receive calls with a full registry", "receive calls with filtering off",
			"receive calls without a sender record", "log lines", "resets", "refused resets",
			"switches set within a call", "steps with a wrapped count", "log folder taken away",
			"receive calls cut at the budget"});
}

TEST(FilterReceiveModel, ScriptsFromAFullRegistryAgreeWithTheModel)
{
	FilterReceiveDriver driver(true);
	RunSeededScripts(driver, "FilterReceive from a full registry", 10, 200,
		{"receive calls with a full registry", "log lines", "resets"});
}

class FilterReceiveComparison : public testing::TestWithParam<Unmodelled>
{
};

TEST_P(FilterReceiveComparison, NoticesWhatTheModelWasNotTold)
{
	ExpectComparisonNotices<FilterReceiveDriver>(GetParam());
}

// The undo functions are empty: the driver's destructor clears the registry, and a raised total
// does no harm, as Begin starts the model from the current one.
INSTANTIATE_TEST_SUITE_P(Changes, FilterReceiveComparison,
	testing::Values(Unmodelled{"Record", [] { g_OffenderRegistry.Add(Ip("10.0.0.1")); }, [] {}, "records"},
		Unmodelled{"Total", [] { g_OffenderRegistry.CountBlockedPacket(); }, [] {}, "blocked-packet total"},
		Unmodelled{"LogLine", [] { LogNewAttacker(Ip("10.0.0.1")); }, [] {}, "log lines"},
		Unmodelled{"ConsoleText", [] { Msg("text"); }, [] {}, "console output"}),
	UnmodelledName);
} // namespace
