// The testbed's count of what reached the engine, when one frame's receive loop is long and
// when a faulty module reports more than the buffer holds.
#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "clients.h"
#include "console.h"
#include "console_capture.h"
#include "network.h"
#include "receive_slot.h"
#include "udp_socket.h"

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

// Datagrams from a networked client's address and port are counted apart; from its address
// but another port, from a loopback client or a bot, they are not.
TEST(NetStats, CountsWhatReachedTheEngineFromConnectedClients)
{
	basics::Result<testbed::Network> network = testbed::Network::Open(0);
	ASSERT_TRUE(network.Ok()) << network.ErrorMessage();
	testbed::Clients clients(4);
	network.Value().CountDatagramsFrom(&clients);
	testbed::Console console;
	network.Value().AddCommands(console);
	clients.AddCommands(console);

	basics::Result<udp::Socket> player = udp::Socket::Bind({udp::MakeAddress(127, 0, 0, 1), 0});
	basics::Result<udp::Socket> stranger = udp::Socket::Bind({udp::MakeAddress(127, 0, 0, 1), 0});
	ASSERT_TRUE(player.Ok() && stranger.Ok());
	ConsoleCapture capture;
	console.Submit("client_connect 127.0.0.1:" + std::to_string(player.Value().Local().port) +
		"; client_connect loopback; client_bot");
	console.RunPending(Clock::now());
	const udp::Endpoint server{udp::MakeAddress(127, 0, 0, 1), network.Value().Port()};
	for (int i = 0; i < 3; ++i)
	{
		ASSERT_TRUE(player.Value().SendTo(server, "ab", 2).Ok());
		ASSERT_TRUE(stranger.Value().SendTo(server, "", 0).Ok());
	}
	// Loopback delivers at once; a few frames make sure of it.
	for (int frame = 0; frame < 50; ++frame)
	{
		network.Value().RunFrame();
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	console.Submit("net_stats");
	console.RunPending(Clock::now());
	EXPECT_NE(capture.messages.find("net_stats: 6 datagrams reached the engine: 3 empty, 3 with payload (6 bytes)\n"),
		std::string::npos)
		<< capture.messages;
	const std::string last = "net_stats: clients: 3 connected, 3 datagrams from them reached the engine\n";
	EXPECT_EQ(capture.messages.substr(capture.messages.size() - std::min(capture.messages.size(), last.size())), last)
		<< capture.messages;

	console.Submit("client_disconnect 1; net_stats reset; net_stats");
	console.RunPending(Clock::now());
	EXPECT_NE(capture.messages.find("Client 1 disconnected\n"), std::string::npos);
	EXPECT_NE(capture.messages.find("net_stats: clients: 2 connected, 0 datagrams from them reached the engine\n"),
		std::string::npos)
		<< capture.messages;
}

// What the engine answers about each slot: a networked client's and a loopback client's
// channel give their addresses, a bot and an empty slot have none, and edicts map to their
// indexes both ways.
TEST(Clients, SlotsAnswerForTheirClients)
{
	testbed::Clients clients(3);
	testbed::Console console;
	clients.AddCommands(console);
	ConsoleCapture capture;
	console.Submit("client_connect 192.0.2.7:27005 alice; client_bot; client_connect loopback; client_connect "
				   "127.0.0.1:9");
	console.RunPending(Clock::now());
	EXPECT_EQ(capture.messages,
		"Client 1 connected: \"alice\" from 192.0.2.7:27005\n"
		"Client 2 connected: \"bot2\", a bot\n"
		"Client 3 connected: \"player3\" from loopback\n");
	EXPECT_EQ(capture.warnings, "client_connect: the server is full (3 players)\n");
	EXPECT_EQ(clients.Connected(), 3);
	ASSERT_NE(clients.NetChannel(1), nullptr);
	EXPECT_STREQ(clients.NetChannel(1)->GetAddress(), "192.0.2.7:27005");
	EXPECT_FALSE(clients.NetChannel(1)->IsLoopback());
	EXPECT_EQ(clients.NetChannel(2), nullptr);
	ASSERT_NE(clients.NetChannel(3), nullptr);
	EXPECT_STREQ(clients.NetChannel(3)->GetAddress(), "loopback");
	EXPECT_TRUE(clients.NetChannel(3)->IsLoopback());
	for (int index : {-1, 0, 4, 256})
		EXPECT_EQ(clients.NetChannel(index), nullptr) << index;
	for (int index = 1; index <= 3; ++index)
		EXPECT_EQ(clients.IndexOf(clients.Edict(index)), index);
	EXPECT_EQ(clients.Edict(4), nullptr);
	// A pointer that is not one of its edicts is no client.
	for (const edict_t *pOther : {static_cast<const edict_t *>(nullptr), reinterpret_cast<const edict_t *>(&clients),
			 reinterpret_cast<const edict_t *>(reinterpret_cast<const char *>(clients.Edict(1)) + 1)})
		EXPECT_EQ(clients.IndexOf(pOther), 0);
	EXPECT_TRUE(clients.IsClientEndpoint(udp::MakeAddress(192, 0, 2, 7), 27005));
	EXPECT_FALSE(clients.IsClientEndpoint(udp::MakeAddress(192, 0, 2, 7), 27006));

	console.Submit("client_disconnect 1");
	console.RunPending(Clock::now());
	EXPECT_EQ(clients.NetChannel(1), nullptr);
	EXPECT_FALSE(clients.IsClientEndpoint(udp::MakeAddress(192, 0, 2, 7), 27005));
}

TEST(Clients, BadCommandsSayWhat)
{
	testbed::Clients clients(2);
	testbed::Console console;
	clients.AddCommands(console);
	const struct
	{
		std::string line;
		std::string warning;
	} cases[] = {
		{"client_connect", "usage: client_connect ADDRESS:PORT|loopback [NAME]\n"},
		{"client_connect a b c", "usage: client_connect ADDRESS:PORT|loopback [NAME]\n"},
		{"client_connect 127.0.0.1",
			"client_connect: \"127.0.0.1\" is neither ADDRESS:PORT (such as 127.0.0.5:27005) nor loopback\n"},
		{"client_connect 127.0.0.1:0",
			"client_connect: \"127.0.0.1:0\" is neither ADDRESS:PORT (such as 127.0.0.5:27005) nor loopback\n"},
		{"client_connect 127.0.0.1:65536",
			"client_connect: \"127.0.0.1:65536\" is neither ADDRESS:PORT (such as 127.0.0.5:27005) nor loopback\n"},
		{"client_connect 300.0.0.1:5",
			"client_connect: \"300.0.0.1:5\" is neither ADDRESS:PORT (such as 127.0.0.5:27005) nor loopback\n"},
		{"client_connect host:5",
			"client_connect: \"host:5\" is neither ADDRESS:PORT (such as 127.0.0.5:27005) nor loopback\n"},
		{"client_bot a b", "usage: client_bot [NAME]\n"},
		{"client_disconnect", "usage: client_disconnect INDEX\n"},
		{"client_disconnect 1", "client_disconnect: no client has index \"1\"\n"},
		{"client_disconnect 0", "client_disconnect: no client has index \"0\"\n"},
		{"client_disconnect 3", "client_disconnect: no client has index \"3\"\n"},
		{"client_disconnect one", "client_disconnect: no client has index \"one\"\n"},
	};
	for (const auto &c : cases)
	{
		ConsoleCapture capture;
		console.Submit(c.line);
		console.RunPending(Clock::now());
		EXPECT_EQ(capture.warnings, c.warning) << c.line;
		EXPECT_EQ(capture.messages, "") << c.line;
	}
	EXPECT_EQ(clients.Connected(), 0);
}
} // namespace
