/*
 * Runs the driver's seeded scripts against the model, then checks that the comparison can fail at
 * all: each parameter changes the real counter without telling the model and names the difference
 * to be noticed.
 */
#include <string>

#include <gtest/gtest.h>

#include "attacker_list.h"
#include "console_items.h"
#include "count_receive.h"
#include "count_receive_driver.h"
#include "mirewatch_mm.h"
#include "model_checks.h"
#include "refusing_mem_alloc.h"

namespace
{
TEST(CountReceiveModel, SeededScriptsAgreeWithTheModelAtEveryReceive)
{
	CountReceiveDriver driver;
	// These texts repeat the driver's notes word for word, so rewording one there means changing
	// it here.
	RunSeededScripts(driver, "CountReceive", 20, 400,
		{"receive calls with the hook out", "receive calls through the hook over another module's",
			"receive calls without a sender record", "lists cleared", "steps with a wrapped count",
			"steps with more than 2048 attackers", "scripts from a list filled close to the cap",
			"receive calls with the list full", "steps with unrecorded datagrams",
			"floods with the list unread between receives"});
}

class CountReceiveComparison : public testing::TestWithParam<Unmodelled>
{
};

TEST_P(CountReceiveComparison, NoticesWhatTheModelWasNotTold)
{
	ExpectComparisonNotices<CountReceiveDriver>(GetParam());
}

// Only the Slot case has something to undo: it moves the slot while the flag still says installed.
INSTANTIATE_TEST_SUITE_P(Changes, CountReceiveComparison,
	testing::Values(Unmodelled{"Record", [] { RecordAttacker(10, 0, 0, 1); }, [] {}, "attackers"},
		Unmodelled{"Unrecorded",
			[] {
				// The first sender of an empty list needs storage of its own.
				RefusingMemAlloc refusing(0);
				// The sender must be counted before this scope ends, when the real allocator
				// returns.
				RecordAttacker(10, 0, 0, 1);
				g_AttackerList.Count(); // counts it now, while storage is refused
			},
			[] {}, "unrecorded"},
		Unmodelled{"HookOut", [] { RemoveHook(); }, [] {}, "hook installed"},
		Unmodelled{"Slot", [] { GiveBackReceiveSlot(g_pfnSavedReceive); }, [] { TakeOverReceiveSlot(CountReceive); },
			"slot holds"},
		Unmodelled{"ConsoleText", [] { g_pHostApi->ConPrint("text"); }, [] {}, "printed"}),
	UnmodelledName);
} // namespace
