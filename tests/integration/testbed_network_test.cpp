// The testbed's count of what reached the engine, when one frame's receive loop is long and
// when a faulty module reports more than the buffer holds.
#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "console.h"
#include "console_capture.h"
#include "network.h"
#include "receive_slot.h"

namespace
{
using Clock = std::chrono::steady_clock;

Clock::time_point g_FrameEnds;
int g_nDelivered = 0;

// A module that hands over a datagram every millisecond or so for two seconds, all within
// one receive loop.
int SlowReceive(int, char *, int, int, struct sockaddr *, int *)
{
	if (Clock::now() >= g_FrameEnds)
		return -1;
	std::this_thread::sleep_for(std::chrono::milliseconds(1));
	++g_nDelivered;
	return 1;
}

TEST(NetStats, RateAndPeakCountDatagramsWhenTheyArriveInALongFrame)
{
	basics::Result<testbed::Network> network = testbed::Network::Open(0);
	ASSERT_TRUE(network.Ok()) << network.ErrorMessage();
	testbed::Console console;
	network.Value().AddCommands(console);

	const ReceiveHook pfnSaved = TakeOverReceiveSlot(SlowReceive);
	g_FrameEnds = Clock::now() + std::chrono::seconds(2);
	network.Value().RunFrame();
	GiveBackReceiveSlot(pfnSaved);

	ConsoleCapture capture;
	console.Submit("net_stats");
	console.RunPending(Clock::now());
	std::smatch match;
	ASSERT_TRUE(
		std::regex_search(capture.messages, match, std::regex("rate ([0-9]+)/s over the last second, peak ([0-9]+)/s")))
		<< capture.messages;
	// Spread over two seconds, no second saw nearly all of them, however unevenly a busy
	// machine wakes the sleeps; counted at the start of the frame, all of them would fall
	// into one second.
	const int rate = std::stoi(match[1]);
	const int peak = std::stoi(match[2]);
	EXPECT_LE(peak, g_nDelivered * 9 / 10) << capture.messages;
	EXPECT_GE(peak, g_nDelivered / 4) << capture.messages;
	EXPECT_LE(rate, peak);
	EXPECT_NE(capture.messages.find(std::to_string(g_nDelivered) + " datagrams reached the engine"), std::string::npos);
}

int g_nOversizedLeft = 0;

// A faulty module: reports more bytes than the engine's buffer holds, then nothing waiting.
int OversizedReceive(int, char *, int len, int, struct sockaddr *, int *)
{
	return g_nOversizedLeft-- > 0 ? len + 1 : -1;
}

TEST(NetStats, ResultsLargerThanTheBufferAreReportedOnceCountedAndNotRead)
{
	basics::Result<testbed::Network> network = testbed::Network::Open(0);
	ASSERT_TRUE(network.Ok()) << network.ErrorMessage();
	testbed::Console console;
	network.Value().AddCommands(console);

	ConsoleCapture capture;
	const ReceiveHook pfnSaved = TakeOverReceiveSlot(OversizedReceive);
	for (int frame = 0; frame < 2; ++frame)
	{
		g_nOversizedLeft = 3;
		network.Value().RunFrame();
	}
	GiveBackReceiveSlot(pfnSaved);
	EXPECT_EQ(capture.warnings,
		"network: the receive slot reported more bytes than the 65536-byte buffer holds; such "
		"results are counted in net_stats and not read\n");
	console.Submit("net_stats");
	console.RunPending(Clock::now());
	EXPECT_EQ(
		capture.messages.rfind("net_stats: 0 datagrams reached the engine: 0 empty, 0 with payload (0 bytes)\n", 0), 0u)
		<< capture.messages;
	EXPECT_NE(capture.messages.find("net_stats: 6 results larger than the buffer, not read\n"), std::string::npos)
		<< capture.messages;
}
} // namespace
