// quenchline's attack mode on the stand-in server as an operator drives it: clients from
// client_connect, floods and queries from flood's spoofed loopback sources, mirewatch_mm
// beside it in either load order.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "awaited.h"
#include "testbed_session.h"

namespace
{
const char kAttackOn[] = "Quenchline: attack mode on, at ";

// Whether the testbed's system offers socket filters (not under Wine).
// A server of 16 players and the queries of a busy one (100 a second from 500 addresses, some
// of them empty datagrams) for three seconds: attack mode never starts, and the status says so.
TEST(TestbedAttackMode, NormalServerNeverEntersIt)
{
	TestbedSession testbed({"-maxplayers", "16"});
	std::string printed = testbed.Run("plugin_load " + TestbedSession::Module("quenchline"));
	SKIP_UNLESS_SOCKET_FILTERS(testbed);
	printed += testbed.Run("qln_kernel 1\nqln_players 1");
	for (int i = 1; i <= 16; ++i)
		printed += testbed.Run("client_connect 127.0.0." + std::to_string(10 + i) + ":27005");
	testbed.Flood(
		{"--junk", "a2s", "--sources", "500", "--first", "127.6.0.1", "--count", "270", "--rate", "90", "--quiet"});
	testbed.Flood({"--sources", "500", "--first", "127.7.0.1", "--count", "30", "--rate", "10", "--quiet"});
	printed += testbed.Run("wait 100");
	const std::string status = testbed.Run("qln_status");
	EXPECT_EQ(printed.find(kAttackOn), std::string::npos) << printed;
	EXPECT_NE(status.find("Attack mode off; 16 players connected from an address.\n"), std::string::npos) << status;
	EXPECT_EQ(testbed.Quit(), 0);
}

// mirewatch_mm loaded before quenchline (beneath it) and after it (above), with mire_kernel 1
// once quenchline's program is on: under a junk flood from 2048 sources attack mode starts, the
// socket carries quenchline's attack program for its one player (a section of 7 instructions and
// 10 more), and mirewatch_mm borrows it without a word, as its status shows.
TEST(TestbedAttackMode, MirewatchBorrowsTheAttackProgramSilentlyInEitherOrder)
{
	const std::string quenchline = "plugin_load " + TestbedSession::Module("quenchline");
	const std::string mirewatch = "meta load " + TestbedSession::Module("mirewatch_mm");
	for (const bool bMirewatchFirst : {true, false})
	{
		SCOPED_TRACE(bMirewatchFirst ? "mirewatch_mm beneath" : "mirewatch_mm above");
		TestbedSession testbed({"-maxplayers", "4"});
		SKIP_UNLESS_SOCKET_FILTERS(testbed);
		std::string printed =
			testbed.Run(bMirewatchFirst ? mirewatch + "\n" + quenchline : quenchline + "\n" + mirewatch);
		EXPECT_EQ(
			testbed.Run("qln_kernel 1\nqln_players 1\nwait 50"), "qln_kernel: the kernel filter is on 1 sockets.\n");
		printed = testbed.Run("mire_kernel 1\nclient_connect 127.0.0.11:27005 alice\nwait 50");
		testbed.Flood({"--junk", "random", "--sources", "2048", "--count", "400000", "--rate", "0", "--quiet"});
		printed += testbed.Run("wait 50");
		const std::string filter = testbed.Run("net_stats");
		const std::string status = testbed.Run("mire_status");
		EXPECT_NE(printed.find(kAttackOn), std::string::npos) << printed;
		EXPECT_EQ(printed.find("Warning"), std::string::npos) << printed;
		EXPECT_EQ(printed.find("Mirewatch:"), std::string::npos) << printed;
		EXPECT_NE(filter.find("classic, 17 instructions"), std::string::npos) << filter;
		EXPECT_NE(status.find(" of them attached by this module"), std::string::npos) << status;
		EXPECT_NE(status.find("Kernel filter on 1 sockets, 0 of them"), std::string::npos) << status;
		EXPECT_EQ(testbed.Quit(), 0);
	}
}
// During an attack, qln_players 0 brings back the plain program of six instructions, and the
// plugin's unload leaves no program on the socket.
TEST(TestbedAttackMode, SwitchAndUnloadLeaveThePlainProgramOrNone)
{
	TestbedSession testbed({"-maxplayers", "4"});
	SKIP_UNLESS_SOCKET_FILTERS(testbed);
	testbed.Run("plugin_load " + TestbedSession::Module("quenchline") +
		"\nqln_kernel 1\nqln_players 1\nclient_connect 127.0.0.11:27005\nclient_connect 127.0.0.11:27006\nwait 50");
	const auto attack = [&] {
		testbed.Flood({"--junk", "split", "--sources", "2048", "--count", "400000", "--rate", "0", "--quiet"});
		return testbed.Run("wait 50\nnet_stats");
	};
	std::string stats = attack();
	// Two players on one address: one address check, two port checks (2 + 1 + 1 + 4 + 1).
	EXPECT_NE(stats.find("classic, 19 instructions"), std::string::npos) << stats;
	EXPECT_EQ(
		testbed.Run("qln_players 0\nwait 50"), "Quenchline: attack mode off; every datagram is treated alike again.\n");
	stats = testbed.Run("net_stats");
	EXPECT_NE(stats.find("classic, 6 instructions"), std::string::npos) << stats;
	testbed.Run("qln_players 1\nwait 50");
	stats = attack();
	EXPECT_NE(stats.find("classic, 19 instructions"), std::string::npos) << stats;
	EXPECT_EQ(testbed.Run("plugin_unload 0"), "Unloaded plugin 0\n");
	stats = testbed.Run("wait 30\nnet_stats");
	EXPECT_NE(stats.find(", filter none"), std::string::npos) << stats;
	EXPECT_EQ(testbed.Quit(), 0);
}
} // namespace
