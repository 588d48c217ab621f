// The testbed as a person drives it: console lines on standard input, real UDP from flood,
// both modules loaded from their libraries.
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "awaited.h"
#include "mirewatch_texts.h"
#include "operator_texts.h"
#include "quenchline_texts.h"
#include "testbed_session.h"
#include "testbed_texts.h"

namespace
{
using Rows = std::vector<std::pair<std::string, int>>;

const char *const kFixedTime = "2024-03-07 21:05:02";

std::vector<std::string> ReadLines(const std::filesystem::path &path)
{
	std::vector<std::string> lines;
	std::ifstream file(path, std::ios::binary);
	std::string line;
	while (std::getline(file, line))
	{
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		lines.push_back(line);
	}
	return lines;
}

size_t CountLines(const std::string &text)
{
	return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(TestbedIntegration, FloodFromManySourcesMeetsBothModules)
{
	TestbedSession testbed({"-localtime", kFixedTime});
	const std::string loaded = testbed.Run(TestbedSession::LoadQuenchlineThenMirewatch() + "\nqln_log 1");
	EXPECT_EQ(loaded.rfind("Loaded plugin 0: \"Quenchline, ", 0), 0u) << loaded;
	EXPECT_NE(loaded.find("\n[-] Mirewatch - Enable\nPlugin \"Mirewatch\" loaded with id 1.\n"), std::string::npos)
		<< loaded;

	// 2100 senders, two rounds: quenchline records the first 2048 and swallows all 4200.
	testbed.Flood({"--sources", "2100", "--count", "4200", "--rate", "5000"});
	Rows recorded;
	for (int i = 0; i < 2048; ++i)
		recorded.emplace_back(SourceAddress("127.1.0.1", i), 2);
	EXPECT_EQ(Awaited(testbed, "qln_status", "Blocked 4200 packets total."), QlnStatus(true, recorded, 4200));
	EXPECT_EQ(FirstLine(testbed.Run("net_stats")), NetStats(0, 0, 0));
	// Installed above quenchline, mirewatch sees only what quenchline lets through, and says so.
	const std::string beneath = HookBeneathText(TestbedSession::ModuleFile("quenchline"));
	EXPECT_EQ(testbed.Run("mire_status"), MireStatus(true, {}) + beneath);

	const std::vector<std::string> log = ReadLines(testbed.GameDir() / "addons" / "qln" / "log.txt");
	ASSERT_EQ(log.size(), 2048u);
	for (size_t i = 0; i < log.size(); ++i)
		ASSERT_EQ(log[i], "[03/07/24 09:05:02 PM] Blocked " + SourceAddress("127.1.0.1", static_cast<int>(i)) + ".");

	// With quenchline transparent, mirewatch counts the empty datagrams and reports 25 bytes.
	EXPECT_EQ(testbed.Run("qln_enable 0"), "");
	testbed.Flood({"--sources", "3", "--first", "127.2.0.1", "--count", "6"});
	EXPECT_EQ(FirstLine(Awaited(testbed, "net_stats", "6 datagrams")), NetStats(0, 6, 150));
	EXPECT_EQ(
		testbed.Run("mire_status"), MireStatus(true, {{"127.2.0.1", 2}, {"127.2.0.2", 2}, {"127.2.0.3", 2}}) + beneath);
	EXPECT_EQ(testbed.Run("qln_status"), QlnStatus(false, recorded, 4200));
	EXPECT_EQ(ReadLines(testbed.GameDir() / "addons" / "qln" / "log.txt").size(), 2048u);
	EXPECT_EQ(testbed.Quit(), 0);
}

// The short view, as an operator types it: the count after the command's name reaches the
// module through the engine, and the swallowed and counted datagrams show in the rates, also
// while the plugin is paused (when the engine calls no GameFrame of it).
TEST(TestbedIntegration, TopCommandsTakeTheirCountFromTheConsoleAndShowTheRates)
{
	TestbedSession testbed;
	testbed.Run("plugin_load " + TestbedSession::Module("quenchline") + "\nplugin_pause 0");
	testbed.Flood({"--sources", "3", "--first", "127.7.0.1", "--count", "300"});
	Awaited(testbed, "qln_status", "Blocked 300 packets total.");
	// Past the start of a second after the flood, which the rates then hold.
	testbed.Run("wait 2100");
	const std::string top = testbed.Run("qln_top 2");
	const std::regex shape(
		"Senders recorded: 3 \\(at most 2048\\)\n"
		"Empty datagrams swallowed a second: [0-9]+ over the last second, [1-9][0-9]* on average over the "
		"last [0-9]+ seconds\n"
		"Top 2 by count:\n"
		"  1\\. 127\\.7\\.0\\.1        100\n"
		"  2\\. 127\\.7\\.0\\.2        100\n");
	EXPECT_TRUE(std::regex_match(top, shape)) << top;
	EXPECT_EQ(testbed.Run("qln_top 0"), TopUsageText("qln_top"));

	testbed.Run("plugin_unload 0\nmeta load " + TestbedSession::Module("mirewatch_mm"));
	testbed.Flood({"--sources", "2", "--first", "127.7.1.1", "--count", "4"});
	Awaited(testbed, "mire_status", "127.7.1.2\t|\t2");
	const std::string mireTop = testbed.Run("mire_top");
	EXPECT_NE(mireTop.find("Senders recorded: 2 (at most 1048576)\n"), std::string::npos) << mireTop;
	EXPECT_NE(mireTop.find("Top 2 by count:\n" + MireTopRow(1, "127.7.1.1", 2) + MireTopRow(2, "127.7.1.2", 2)),
		std::string::npos)
		<< mireTop;
	EXPECT_EQ(testbed.Run("mire_top many"), TopUsageText("mire_top"));
	EXPECT_EQ(testbed.Quit(), 0);
}

TEST(TestbedIntegration, WithoutModulesEmptyDatagramsReachTheEngine)
{
	TestbedSession testbed;
	testbed.Flood({"--sources", "3000", "--count", "3000", "--rate", "10000"});
	EXPECT_EQ(FirstLine(Awaited(testbed, "net_stats", "3000 datagrams")), NetStats(3000, 0, 0));
	const std::string sent = testbed.Flood({"--sources", "2", "--count", "4", "--payload", "10"});
	const std::string received = Awaited(testbed, "net_stats", "3004 datagrams");
	EXPECT_EQ(FirstLine(received), NetStats(3000, 4, 40));
	// Every payload arrived as it was sent: the engine's digest is the flood's.
	const size_t digestAt = sent.find("payload digest ");
	ASSERT_NE(digestAt, std::string::npos) << sent;
	const std::string digest = sent.substr(digestAt, sent.find_first_not_of("0123456789", digestAt + 15) - digestAt);
	EXPECT_NE(received.find("net_stats: " + digest + "\n"), std::string::npos) << received << sent;
	// The third line, the receive loop's CPU time, moves with every frame.
	const std::string afterReset = NetStats(0, 0, 0) + "net_stats: rate 0/s over the last second, peak 0/s\n";
	const std::string printed = testbed.Run("net_stats reset\nnet_stats");
	EXPECT_EQ(printed.substr(0, afterReset.size()), afterReset);
	EXPECT_EQ(printed.substr(afterReset.size()).rfind("net_stats: receive CPU ", 0), 0u) << printed;
	EXPECT_EQ(testbed.Quit(), 0);
}

// mirewatch_mm reports 25 bytes for each empty datagram, so the bytes that reached the engine
// do not tell a load's own payloads from those reports: counting one size does. The count
// starts when a size is asked and is emptied by a reset, which keeps the size.
TEST(TestbedIntegration, NetStatsCountsTheDatagramsOfOneSize)
{
	TestbedSession testbed;
	EXPECT_EQ(testbed.Run("net_stats").find(" bytes\nnet_stats: rate"), std::string::npos);
	testbed.Run("meta load " + TestbedSession::Module("mirewatch_mm"));
	const struct
	{
		const char *asked;
		bool resets;          // empties what reached the engine too
		const char *lastLine; // after six empty datagrams and four of 100 bytes
	} cases[] = {
		{"net_stats count 100", false, "net_stats: 4 datagrams of 100 bytes\n"},
		{"net_stats count 25", false, "net_stats: 6 datagrams of 25 bytes\n"},
		{"net_stats reset", true, "net_stats: 6 datagrams of 25 bytes\n"},
		{"net_stats count 0", false, "net_stats: 0 datagrams of 0 bytes\n"},
	};
	int reached = 0;
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.asked);
		EXPECT_EQ(testbed.Run(c.asked), "");
		reached = c.resets ? 0 : reached;
		testbed.Flood({"--sources", "3", "--count", "6", "--first", "127.6.0.1"});
		testbed.Flood({"--sources", "1", "--count", "4", "--payload", "100", "--first", "127.6.1.1"});
		reached += 10;
		const std::string stats = Awaited(testbed, "net_stats", std::to_string(reached) + " datagrams reached");
		EXPECT_EQ(stats.substr(stats.rfind("net_stats: ", stats.size() - 2)), c.lastLine) << stats;
	}
	EXPECT_EQ(testbed.Run("net_stats count 65537"),
		"net_stats count wants a number of bytes from 0 to 65536, not \"65537\"\n");
	EXPECT_EQ(testbed.Quit(), 0);
}

TEST(TestbedIntegration, EachModuleSurvivesLoadUnloadReloadCycles)
{
	TestbedSession testbed;
	for (int cycle = 0; cycle < 3; ++cycle)
	{
		SCOPED_TRACE("cycle " + std::to_string(cycle));
		EXPECT_EQ(testbed.Run("plugin_load " + TestbedSession::Module("quenchline")).rfind("Loaded plugin 0: ", 0), 0u);
		const std::string print = testbed.Run("plugin_print");
		EXPECT_TRUE(std::regex_match(print, std::regex("Loaded plugins:\n-+\n0: \"Quenchline, [^\"\n]+\"\n-+\n")))
			<< print;
		testbed.Flood({"--sources", "2", "--first", "127.3.0.1"});
		// The total starts from 0 again: the library really left memory at the unload.
		EXPECT_EQ(Awaited(testbed, "qln_status", "Blocked 2 packets"),
			QlnStatus(true, {{"127.3.0.1", 1}, {"127.3.0.2", 1}}, 2));
		// Pausing changes nothing for quenchline: it goes on filtering.
		EXPECT_EQ(testbed.Run("plugin_pause 0\nplugin_pause 0"), "Paused plugin 0\nPlugin 0 is paused already\n");
		const std::string paused = testbed.Run("plugin_print");
		EXPECT_TRUE(
			std::regex_match(paused, std::regex("Loaded plugins:\n-+\n0: \"Quenchline, [^\"\n]+\" \\(paused\\)\n-+\n")))
			<< paused;
		testbed.Flood({"--sources", "1", "--first", "127.3.0.1"});
		EXPECT_NE(Awaited(testbed, "qln_status", "Blocked 3 packets").find("127.3.0.1         2"), std::string::npos);
		EXPECT_EQ(testbed.Run("plugin_unpause 0\nplugin_unpause 0"), "Unpaused plugin 0\nPlugin 0 is not paused\n");
		EXPECT_EQ(testbed.Run("plugin_unload 0"), "Unloaded plugin 0\n");
		EXPECT_EQ(testbed.Run("qln_status\ncvarlist"), "Unknown command \"qln_status\"\n0 console items\n");

		const std::string id = std::to_string(cycle + 1);
		EXPECT_EQ(testbed.Run("meta load " + TestbedSession::Module("mirewatch_mm")),
			"[-] Mirewatch - Enable\nPlugin \"Mirewatch\" loaded with id " + id + ".\n");
		const std::string list = testbed.Run("meta list");
		EXPECT_TRUE(std::regex_match(
			list, std::regex("Listing 1 plugin:\n\\[0" + id + "\\] Mirewatch \\(1\\.0\\.0\\.0\\) by [^\n]+\n")))
			<< list;
		testbed.Run("net_stats reset");
		testbed.Flood({"--sources", "2", "--first", "127.4.0.1"});
		EXPECT_EQ(FirstLine(Awaited(testbed, "net_stats", "2 datagrams")), NetStats(0, 2, 50));
		EXPECT_EQ(testbed.Run("mire_status"), MireStatus(true, {{"127.4.0.1", 1}, {"127.4.0.2", 1}}));
		EXPECT_EQ(testbed.Run("meta unload " + id), "[-] Mirewatch - Disable\nPlugin " + id + " unloaded.\n");
		EXPECT_EQ(testbed.Run("mire_status\ncvarlist"), "Unknown command \"mire_status\"\n0 console items\n");
	}
	EXPECT_EQ(testbed.Quit(), 0);
}

TEST(TestbedIntegration, UnloadingOutOfOrderKeepsTheChainWorking)
{
	TestbedSession testbed;
	testbed.Run(TestbedSession::LoadQuenchlineThenMirewatch());
	// quenchline, below mirewatch_mm in the chain, stays there passing everything through.
	EXPECT_EQ(testbed.Run("plugin_unload 0"), "Unloaded plugin 0\n");
	testbed.Flood({"--sources", "2"});
	EXPECT_EQ(FirstLine(Awaited(testbed, "net_stats", "2 datagrams")), NetStats(0, 2, 50));
	EXPECT_EQ(testbed.Run("mire_enable 0"), "[-] Mirewatch - Disable\n");
	testbed.Flood({"--sources", "2"});
	EXPECT_EQ(FirstLine(Awaited(testbed, "net_stats", "4 datagrams")), NetStats(2, 2, 50));
	EXPECT_EQ(testbed.Run("meta unload 1"), "Plugin 1 unloaded.\n");
	// Loaded again, quenchline filters again.
	EXPECT_EQ(testbed.Run("plugin_load " + TestbedSession::Module("quenchline")).rfind("Loaded plugin 0: ", 0), 0u);
	testbed.Flood({"--sources", "3"});
	EXPECT_NE(
		Awaited(testbed, "qln_status", "Blocked 3 packets total.").find("127.1.0.3         1"), std::string::npos);
	EXPECT_EQ(FirstLine(testbed.Run("net_stats")), NetStats(2, 2, 50));
	EXPECT_EQ(testbed.Quit(), 0);
}

// Unloaded beneath mirewatch_mm, quenchline's library stays in memory; loaded again, it
// starts as a fresh load does, from the defaults, whatever its variables held before.
TEST(TestbedIntegration, AReloadAfterAPinnedUnloadStartsFromTheDefaults)
{
	TestbedSession testbed;
	testbed.Run(TestbedSession::LoadQuenchlineThenMirewatch() + "\nqln_enable 0\nqln_log 1");
	EXPECT_EQ(testbed.Run("plugin_unload 0\nmeta unload 1"),
		"Unloaded plugin 0\n[-] Mirewatch - Disable\nPlugin 1 unloaded.\n");
	EXPECT_EQ(testbed.Run("plugin_load " + TestbedSession::Module("quenchline")).rfind("Loaded plugin 0: ", 0), 0u);
	EXPECT_EQ(testbed.Run("qln_enable\nqln_log"),
		"\"qln_enable\" = \"1\" ( def. \"1\" )\n - Enables the Quenchline plugin\n"
		"\"qln_log\" = \"0\" ( def. \"0\" )\n - Enables logging of new attackers to file\n");
	testbed.Flood({"--sources", "2", "--first", "127.5.0.1"});
	EXPECT_EQ(
		Awaited(testbed, "qln_status", "Blocked 2 packets"), QlnStatus(true, {{"127.5.0.1", 1}, {"127.5.0.2", 1}}, 2));
	EXPECT_EQ(FirstLine(testbed.Run("net_stats")), NetStats(0, 0, 0));
	EXPECT_EQ(testbed.Quit(), 0);
}

// A second copy of quenchline under another file name: its variables follow the first
// copy's, as the real registry joins variables of one name, and its commands are the ones
// that run; when the first copy goes, the second holds its own values again.
TEST(TestbedIntegration, ASecondCopyOfAModuleSharesTheFirstsVariablesAndSaysSo)
{
	TestbedSession testbed;
	std::string file = TestbedSession::Module("quenchline");
	for (const char *extension : {".dll", "_i486.so"})
	{
		if (std::filesystem::exists(file + extension))
		{
			std::filesystem::copy_file(
				file + extension, testbed.GameDir() / (std::string("quenchline_copy") + extension));
			break;
		}
	}
	testbed.Run("plugin_load " + file);
	const std::string loaded = testbed.Run("plugin_load quenchline_copy");
	const std::string shadowed = "\" is registered already: the newer one runs from now on\n";
	const std::string followed = "\" is registered already: the new one follows its value\n";
	EXPECT_EQ(loaded.substr(0, loaded.find("Loaded plugin 1: ")),
		"Console command \"qln_reset" + shadowed + "Console command \"qln_version" + shadowed +
			"Console command \"qln_status" + shadowed + "Console variable \"qln_log" + followed +
			"Console variable \"qln_enable" + followed + "Console variable \"qln_kernel" + followed +
			"Console variable \"qln_players" + followed + "Console command \"qln_top" + shadowed)
		<< loaded;
	EXPECT_NE(loaded.find("Loaded plugin 1: "), std::string::npos) << loaded;

	// One switch for both copies: with it off, empty datagrams reach the engine.
	testbed.Run("qln_enable 0");
	testbed.Flood({"--sources", "2"});
	EXPECT_EQ(FirstLine(Awaited(testbed, "net_stats", "2 datagrams")), NetStats(2, 0, 0));
	EXPECT_EQ(testbed.Run("qln_status").rfind("Plugin diabled.\n", 0), 0u);

	const std::string own = "\" holds its own value again: the one it followed was unregistered\n";
	EXPECT_EQ(testbed.Run("plugin_unload 0"),
		"Console variable \"qln_log" + own + "Console variable \"qln_enable" + own + "Console variable \"qln_kernel" +
			own + "Console variable \"qln_players" + own + "Unloaded plugin 0\n");
	EXPECT_EQ(testbed.Run("qln_enable"), "\"qln_enable\" = \"1\" ( def. \"1\" )\n - Enables the Quenchline plugin\n");
	const std::string listed = testbed.Run("cvarlist qln");
	EXPECT_NE(listed.find("\n8 console items\n"), std::string::npos) << listed;
	EXPECT_EQ(testbed.Run("plugin_unload 0"), "Unloaded plugin 0\n");
	EXPECT_EQ(testbed.Run("cvarlist"), "0 console items\n");
	EXPECT_EQ(testbed.Quit(), 0);
}

TEST(TestbedIntegration, MetaListsAPluginsVariablesAndCommandsByName)
{
	TestbedSession testbed;
	testbed.Run("meta load " + TestbedSession::Module("mirewatch_mm"));
	EXPECT_EQ(testbed.Run("meta cvars 1"),
		"Console variables of Mirewatch: 3\n  mire_enable\n  mire_version\n  mire_kernel\n");
	EXPECT_EQ(testbed.Run("meta cmds 1"), "Console commands of Mirewatch: 2\n  mire_status\n  mire_top\n");
	EXPECT_EQ(testbed.Run("meta cmds 2\nmeta cvars x"),
		"meta cmds: no plugin has id 2 (see meta list)\nmeta cvars: \"x\" is no plugin id (see meta list)\n");
	EXPECT_EQ(testbed.Run("meta unload 1"), "[-] Mirewatch - Disable\nPlugin 1 unloaded.\n");
	EXPECT_EQ(
		testbed.Run("meta cvars 1\ncvarlist"), "meta cvars: no plugin has id 1 (see meta list)\n0 console items\n");
	EXPECT_EQ(testbed.Quit(), 0);
}

TEST(TestbedIntegration, AModuleThatLeavesItsFunctionInTheSlotCannotBringTheServerDown)
{
	TestbedSession testbed;
	EXPECT_EQ(testbed.Run("plugin_load " + TestbedSession::Module("slot_keeping_module")),
		"Loaded plugin 0: \"Keeps the receive slot\"\n");
	testbed.Flood({"--sources", "1"});
	EXPECT_EQ(FirstLine(Awaited(testbed, "net_stats", "1 datagrams")), NetStats(1, 0, 0));
	// Its function stays in the slot after its library has gone; the engine must not call it.
	EXPECT_EQ(testbed.Run("plugin_unload 0\nwait 20"), "Unloaded plugin 0\n" + kSlotGuardText);
	testbed.Flood({"--sources", "2"});
	EXPECT_EQ(FirstLine(Awaited(testbed, "net_stats", "3 datagrams")), NetStats(3, 0, 0));
	EXPECT_EQ(testbed.Quit(), 0);
}

TEST(TestbedIntegration, CommandClientDecidesWhoMayRunQuenchlineCommands)
{
	struct Case
	{
		bool listen;
		const char *command;
		bool runs;
	};
	const Case cases[] = {
		{false, "qln_version", true},
		{false, "client_cmd 0 qln_version", false},
		{false, "client_cmd 3 qln_version", false},
		{true, "qln_version", true},
		{true, "client_cmd 0 qln_version", true},
		{true, "client_cmd 1 qln_version", false},
	};
	for (const bool listen : {false, true})
	{
		TestbedSession testbed(listen ? std::vector<std::string>{"-listen"} : std::vector<std::string>{});
		EXPECT_NE(testbed.Startup().find(listen ? ", listen server\n" : ", dedicated server\n"), std::string::npos);
		testbed.Run("plugin_load " + TestbedSession::Module("quenchline"));
		for (const Case &c : cases)
		{
			if (c.listen != listen)
				continue;
			EXPECT_EQ(testbed.Run(c.command), c.runs ? "Version:1.0.0.0\n" : "")
				<< c.command << (listen ? " (listen)" : "");
			// The next line typed at the server console is the server's again.
			EXPECT_EQ(testbed.Run("qln_version"), "Version:1.0.0.0\n");
		}
		EXPECT_EQ(testbed.Quit(), 0);
	}
}

TEST(TestbedIntegration, BadInputGetsOneLineAndTheServerGoesOn)
{
	struct Case
	{
		std::string command;
		std::string start;    // the line begins so
		std::string contains; // and holds this
	};
	const std::string quenchline = TestbedSession::Module("quenchline");
	const Case cases[] = {
		{"plugin_load /nonexistent/module", "plugin_load: no such file: ", "module"},
		{"plugin_load " + Config().libraryWithoutExport, "plugin_load: ", " has no CreateInterface export"},
		{"plugin_load " + TestbedSession::Module("mirewatch_mm"),
			"plugin_load: ", " does not offer ISERVERPLUGINCALLBACKS002"},
		{"meta load " + quenchline, "meta load: ", " does not offer ISmmPlugin"},
		{"plugin_load " + TestbedSession::Module("refusing_module"), "plugin_load: ", " refused to load"},
		{"meta load " + TestbedSession::Module("refusing_module"),
			"meta load: ", " refused to load: refused on purpose"},
		{"plugin_load " + quenchline + "\nplugin_load " + quenchline, "Loaded plugin 0: ", "plugin_load: "},
		{"plugin_load", "usage: plugin_load PATH", ""},
		{"plugin_unload 1", "plugin_unload: no plugin has index 1 (see plugin_print)", ""},
		{"plugin_pause x", "plugin_pause: \"x\" is no plugin index (see plugin_print)", ""},
		{"meta unload 4", "meta unload: no plugin has id 4 (see meta list)", ""},
		{"meta info x", "meta info: \"x\" is no plugin id (see meta list)", ""},
		{"meta frobnicate",
			"usage: meta load PATH | meta unload ID | meta list | meta info ID | meta cvars ID | meta cmds ID", ""},
		{"wait soon", "usage: wait MS (a whole number of milliseconds)", ""},
		{"exec /nonexistent.cfg", "exec: cannot read /nonexistent.cfg", ""},
		{"client_cmd x qln_status", "usage: client_cmd INDEX COMMAND [args ...]", ""},
		{"net_stats now", "usage: net_stats [reset | count BYTES]", ""},
		{"nosuchcommand 1 2", "Unknown command \"nosuchcommand\"", ""},
	};
	TestbedSession testbed;
	for (const Case &c : cases)
	{
		const std::string text = testbed.Run(c.command);
		const size_t lines = c.command.find('\n') == std::string::npos ? 1 : 2;
		EXPECT_EQ(text.rfind(c.start, 0), 0u) << c.command << " printed " << text;
		EXPECT_NE(text.find(c.contains), std::string::npos) << c.command << " printed " << text;
		EXPECT_EQ(CountLines(text), lines) << c.command << " printed " << text;
	}
	EXPECT_NE(testbed.Run("plugin_load " + quenchline).find(" is loaded already"), std::string::npos);
	// Refused loads leave nothing behind: only the one quenchline is listed.
	EXPECT_TRUE(std::regex_match(testbed.Run("plugin_print\nmeta list"),
		std::regex("Loaded plugins:\n-+\n0: \"Quenchline, [^\"\n]+\"\n-+\nListing 0 plugins:\n")));
	EXPECT_EQ(testbed.Run("echo still here"), "still here\n");
	EXPECT_EQ(testbed.Quit(), 0);
}

TEST(TestbedIntegration, StartupCommandsRunInOrderAndExecFilesNest)
{
	// exec reads from the game directory's cfg folder, as the engine does.
	TestbedSession testbed({"+echo", "first", "+exec", "startup.cfg", "+echo", "two words"},
		{{"startup.cfg", "echo from the file\nwait 20\necho after the wait; echo same line\n"}});
	EXPECT_EQ(testbed.Run(""), "first\nfrom the file\nafter the wait\nsame line\ntwo words\n");
	// Commands after a wait on the same line still run, in order.
	EXPECT_EQ(testbed.Run("echo a; wait 30; echo b; echo c"), "a\nb\nc\n");
	// Only cfg: not the game directory itself, and a name that starts at the root is one
	// inside cfg too.
	std::ofstream(testbed.GameDir() / "beside.cfg") << "echo beside\n";
	std::ofstream(testbed.ConfigDir() / "inside.cfg") << "echo inside\n";
	EXPECT_EQ(testbed.Run("exec beside.cfg"), "exec: cannot read beside.cfg\n");
	EXPECT_EQ(testbed.Run("exec /inside.cfg"), "inside\n");
	EXPECT_EQ(testbed.Quit(), 0);
}

TEST(TestbedIntegration, FloodBuiltBesideTheTestbedSendsOrSaysWhyNot)
{
	TestbedSession testbed;
	const std::string port = std::to_string(testbed.Port());
	std::vector<std::string> single = Config().launcher;
	single.insert(single.end(), {Config().launchedFlood, "--port", port, "--first", "127.0.0.1", "--count", "5"});
	const Finished one = RunToEnd(single);
	EXPECT_EQ(one.exitCode, 0) << one.output;
	EXPECT_EQ(FirstLine(Awaited(testbed, "net_stats", "5 datagrams")), NetStats(5, 0, 0));

	std::vector<std::string> many = Config().launcher;
	many.insert(many.end(), {Config().launchedFlood, "--port", port, "--sources", "3", "--quiet"});
	const Finished three = RunToEnd(many);
	if (three.exitCode == 0)
		EXPECT_EQ(FirstLine(Awaited(testbed, "net_stats", "8 datagrams")), NetStats(8, 0, 0));
	else
	{
		// Under Wine every datagram leaves from 127.0.0.1; flood refuses before sending.
		EXPECT_EQ(three.exitCode, 2);
		EXPECT_NE(three.output.find("distinct sources are not possible here"), std::string::npos) << three.output;
		EXPECT_EQ(FirstLine(testbed.Run("net_stats")), NetStats(5, 0, 0));
	}
	EXPECT_EQ(testbed.Quit(), 0);
}

// A module cut out of the receive path by another module comes back: from above, a module
// whose function the testbed takes out of the slot once its library is gone, which puts the
// engine's own receive back; from beneath, a module that writes back what it saved whatever
// the slot holds. A load of quenchline, or mire_enable 1 and meta load, puts the module back
// into the receive path; its status says so while it knows it is out.
const std::string kQuenchlineOut =
	"Not in the receive path: another module wrote over the filter; reload the plugin to put it back.\n";
const std::string kMirewatchOut =
	"Not in the receive path: another module wrote over the counter; mire_enable 0 and then 1 put it back.\n";

bool EndsWith(const std::string &text, const std::string &end)
{
	return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

enum class CutFrom
{
	Above,
	Beneath
};

struct CutCase
{
	const char *label;
	CutFrom from;
};

class CutOut : public testing::TestWithParam<CutCase>
{
protected:
	// Loads the other module and takes it out again, above the module that load loads or
	// beneath it, so that the module is out of the receive path.
	static void CutOutOf(TestbedSession &testbed, const std::string &load, bool loadIsServerPlugin)
	{
		if (GetParam().from == CutFrom::Above)
		{
			testbed.Run(load);
			CutOutFromAbove(testbed, loadIsServerPlugin ? "1" : "0");
			return;
		}
		EXPECT_EQ(testbed.Run("plugin_load " + TestbedSession::Module("slot_writing_module")),
			"Loaded plugin 0: \"Writes the receive slot back\"\n");
		testbed.Run(load);
		EXPECT_EQ(testbed.Run("plugin_unload 0\nwait 20"), "Unloaded plugin 0\n");
	}

	// Loads the module that keeps the slot as server plugin id and unloads it: the testbed
	// puts the engine's own receive back over everything beneath.
	static void CutOutFromAbove(TestbedSession &testbed, const std::string &id)
	{
		EXPECT_EQ(testbed.Run("plugin_load " + TestbedSession::Module("slot_keeping_module")),
			"Loaded plugin " + id + ": \"Keeps the receive slot\"\n");
		EXPECT_EQ(testbed.Run("plugin_unload " + id + "\nwait 20"), "Unloaded plugin " + id + "\n" + kSlotGuardText);
	}
};

TEST_P(CutOut, QuenchlineLoadedAgainFiltersAgain)
{
	TestbedSession testbed;
	CutOutOf(testbed, "plugin_load " + TestbedSession::Module("quenchline"), true);
	testbed.Flood({"--sources", "2"});
	EXPECT_EQ(FirstLine(Awaited(testbed, "net_stats", "2 datagrams")), NetStats(2, 0, 0));
	// Cut out from above it knows, as the slot holds what it replaced; from beneath, as its
	// receive function has gone frames without a call.
	const std::string status = testbed.Run("qln_status");
	EXPECT_TRUE(EndsWith(status, kQuenchlineOut)) << status;

	EXPECT_EQ(testbed.Run("plugin_unload 0"), "Unloaded plugin 0\n");
	EXPECT_EQ(testbed.Run("plugin_load " + TestbedSession::Module("quenchline")).rfind("Loaded plugin ", 0), 0u);
	testbed.Run("wait 200"); // a few frames' receives: where the filter cannot tell, it checks
	testbed.Flood({"--sources", "3"});
	const std::string filtered = Awaited(testbed, "qln_status", "Blocked 3 packets total.");
	EXPECT_TRUE(EndsWith(filtered, "Blocked 3 packets total.\n")) << filtered;
	EXPECT_EQ(FirstLine(testbed.Run("net_stats")), NetStats(2, 0, 0));
	EXPECT_EQ(testbed.Quit(), 0);
}

TEST_P(CutOut, MirewatchSwitchedOnAgainOrLoadedAgainCountsAgain)
{
	TestbedSession testbed;
	const std::string load = "meta load " + TestbedSession::Module("mirewatch_mm");
	CutOutOf(testbed, load, false);
	testbed.Flood({"--sources", "2"});
	EXPECT_EQ(FirstLine(Awaited(testbed, "net_stats", "2 datagrams")), NetStats(2, 0, 0));
	EXPECT_EQ(
		testbed.Run("mire_status"), MireStatus(true, {}) + (GetParam().from == CutFrom::Above ? kMirewatchOut : ""));

	EXPECT_EQ(testbed.Run("mire_enable 0\nmire_enable 1"), kMireDisableText + kMireEnableText);
	testbed.Run("wait 200");
	testbed.Flood({"--sources", "2", "--first", "127.2.0.1"});
	EXPECT_EQ(FirstLine(Awaited(testbed, "net_stats", "4 datagrams")), NetStats(2, 2, 50));
	EXPECT_EQ(testbed.Run("mire_status"), MireStatus(true, {{"127.2.0.1", 1}, {"127.2.0.2", 1}}));

	// Cut out again, then unloaded and loaded again.
	if (GetParam().from == CutFrom::Above)
	{
		CutOutFromAbove(testbed, "0");
		EXPECT_EQ(testbed.Run("meta unload 1"), kMireDisableText + "Plugin 1 unloaded.\n");
	}
	else
	{
		// The module beneath is gone; the counter, beneath nothing, is unloaded, and a module
		// that writes the slot back goes beneath it again.
		EXPECT_EQ(testbed.Run("meta unload 1"), kMireDisableText + "Plugin 1 unloaded.\n");
		testbed.Run("plugin_load " + TestbedSession::Module("slot_writing_module") + "\n" + load +
			"\nplugin_unload 0\nwait 20\nmeta unload 2");
	}
	EXPECT_EQ(testbed.Run(load).find(kMireEnableText), 0u);
	testbed.Run("wait 200");
	testbed.Flood({"--sources", "2", "--first", "127.3.0.1"});
	EXPECT_EQ(FirstLine(Awaited(testbed, "net_stats", "6 datagrams")), NetStats(2, 4, 100));
	EXPECT_EQ(testbed.Quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, CutOut,
	testing::Values(CutCase{"FromAbove", CutFrom::Above}, CutCase{"FromBeneath", CutFrom::Beneath}),
	[](const testing::TestParamInfo<CutCase> &param) { return std::string(param.param.label); });

// Every plugin hears of each client's arrival and departure, and the engine answers for the
// client meanwhile: a channel with its address from the connect on, still there while the
// plugins hear that it leaves; none for a bot, which never connects.
TEST(TestbedIntegration, ClientsArriveAndLeaveThroughThePlugins)
{
	TestbedSession testbed({"-maxplayers", "3"});
	EXPECT_EQ(testbed.Run("plugin_load " + TestbedSession::Module("client_watching_module")),
		"Loaded plugin 0: \"Watches clients\"\n");
	EXPECT_EQ(testbed.Run("client_connect 127.0.0.5:27005 alice"),
		"watch: ClientConnect \"alice\" 127.0.0.5:27005\n"
		"watch: ClientConnect 1: 127.0.0.5:27005 of 3\n"
		"watch: ClientPutInServer \"alice\"\n"
		"watch: ClientPutInServer 1: 127.0.0.5:27005 of 3\n"
		"watch: ClientActive 1: 127.0.0.5:27005 of 3\n"
		"Client 1 connected: \"alice\" from 127.0.0.5:27005\n");
	EXPECT_EQ(testbed.Run("client_connect loopback"),
		"watch: ClientConnect \"player2\" loopback\n"
		"watch: ClientConnect 2: loopback of 3\n"
		"watch: ClientPutInServer \"player2\"\n"
		"watch: ClientPutInServer 2: loopback of 3\n"
		"watch: ClientActive 2: loopback of 3\n"
		"Client 2 connected: \"player2\" from loopback\n");
	EXPECT_EQ(testbed.Run("client_bot"),
		"watch: ClientPutInServer \"bot3\"\n"
		"watch: ClientPutInServer 3: (no channel) of 3\n"
		"watch: ClientActive 3: (no channel) of 3\n"
		"Client 3 connected: \"bot3\", a bot\n");
	EXPECT_EQ(testbed.Run("client_connect 127.0.0.6:27005"), "client_connect: the server is full (3 players)\n");
	EXPECT_EQ(testbed.Run("client_disconnect 1"),
		"watch: ClientDisconnect 1: 127.0.0.5:27005 of 3\n"
		"Client 1 disconnected\n");
	// A refused client leaves its slot empty.
	EXPECT_EQ(testbed.Run("client_connect 127.0.0.7:27005 refused"),
		"watch: ClientConnect \"refused\" 127.0.0.7:27005\n"
		"watch: ClientConnect 1: 127.0.0.7:27005 of 3\n"
		"client_connect: a plugin refused 127.0.0.7:27005: not on the list\n");
	EXPECT_EQ(testbed.Run("client_disconnect 1"), "client_disconnect: no client has index \"1\"\n");
	const std::string stats = testbed.Run("net_stats");
	EXPECT_NE(
		stats.find("\nnet_stats: clients: 2 connected, 0 datagrams from them reached the engine\n"), std::string::npos)
		<< stats;
	// A paused plugin hears nothing.
	testbed.Run("plugin_pause 0");
	EXPECT_EQ(testbed.Run("client_disconnect 2"), "Client 2 disconnected\n");
}
} // namespace
