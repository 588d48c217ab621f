// The registry's two counters are signed 32-bit: past the largest int they wrap around to
// the smallest and carry on, and qln_status prints them as signed decimals.
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "console_capture.h"
#include "console_items.h"
#include "fake_engine_server.h"
#include "filter_receive.h"
#include "linked_over.h"
#include "offender_registry.h"
#include "scripted_receive.h"
#include "server_plugin.h"

namespace
{
TEST(CounterWrap, OccurrencesGoFromLargestToSmallestIntAndAreListedSo)
{
	FakeEngineServer engine;
	g_pEngineServer = &engine;
	g_ServerPlugin.SetCommandClient(-1);
	LinkedOver filter(g_FilterLink, ReceiveScript::Receive);
	g_OffenderRegistry.Clear();
	ReceiveCall call;
	ReceiveScript::Play({{0, "192.0.2.1"}, {-1}});
	call.Through(FilterReceive);
	// The registry has no writer for a count; its records lie in ordinary storage.
	const_cast<BlockedIp &>(g_OffenderRegistry.At(0)).occurrences = INT_MAX;

	ReceiveScript::Play({{0, "192.0.2.1"}, {0, "192.0.2.1"}, {-1}});
	EXPECT_EQ(call.Through(FilterReceive), -1);
	EXPECT_EQ(g_OffenderRegistry.At(0).occurrences, INT_MIN + 1);
	ConsoleCapture console;
	qln_status.Dispatch();
	EXPECT_NE(console.messages.find("\n192.0.2.1         -2147483647\n"), std::string::npos) << console.messages;

	g_OffenderRegistry.Clear();
	g_pEngineServer = nullptr;
}

// Nothing can seed the total, so it is counted all the way: 2^31 packets, seconds of work
// that the everyday suites leave to the soak run (make soak), which runs it on its own.
TEST(CounterWrap, DISABLED_TotalGoesFromLargestToSmallestInt)
{
	OffenderRegistry registry;
	for (long long i = 0; i < INT_MAX; ++i)
		registry.CountBlockedPacket();
	EXPECT_EQ(registry.BlockedPackets(), INT_MAX);
	registry.CountBlockedPacket();
	EXPECT_EQ(registry.BlockedPackets(), INT_MIN);
	registry.CountBlockedPacket();
	EXPECT_EQ(registry.BlockedPackets(), INT_MIN + 1);
}
} // namespace
