#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_item_slots.h"
#include "facts_registry.h"
#include "loaded_plugin.h"
#include "local_time_playback.h"
#include "operator_texts.h"
#include "temp_dir.h"
#include "tier1/convar_number.h"

namespace
{
class ConsoleItems : public LoadedPlugin
{
protected:
	void SetUp() override
	{
		LoadedPlugin::SetUp();
		ASSERT_TRUE(Load());
		SetCommandClient(-1); // the server console
	}

	// Sets a switch on, off and on again: told is what the first time on prints, and nothing
	// more is printed after.
	void ExpectToldOnceWhenSwitchedOn(const char *pName, const std::string &told)
	{
		m_Console.Clear();
		Set(pName, "0");
		Set(pName, "1");
		EXPECT_EQ(m_Console.messages, told) << pName;
		m_Console.Clear();
		Set(pName, "0");
		Set(pName, "2");
		EXPECT_EQ(m_Console.messages, "") << pName;
	}
};

TEST_F(ConsoleItems, EngineReceivesThemNewestFirstMarkedAsThePlugins)
{
	std::vector<std::string> names;
	for (ConCommandBase *pItem : EngineFactories::cvar003.registered)
	{
		names.push_back(pItem->GetName());
		EXPECT_EQ(console_item_slots::Flags(pItem), 0x40000) << pItem->GetName();
		EXPECT_EQ(pItem->GetNext(), nullptr) << pItem->GetName();
	}
	EXPECT_EQ(names,
		(std::vector<std::string>{"qln_reset", "qln_version", "qln_status", "qln_log", "qln_enable", "qln_kernel",
			"qln_players", "qln_top"}));
}

// The items as the engine's own code takes them, knowing only the hosts' layout: found by
// name through the next links, set and read through the parent, run, and listed.
TEST_F(LoadedPlugin, ItemsWorkInCodeWrittenOnlyFromTheHostsLayout)
{
	namespace abi = console_item_slots;
	FactsRegistry registry;
	EngineFactories::cvar003.pEngineList = &registry;
	ASSERT_TRUE(Load());
	EngineFactories::cvar003.pEngineList = nullptr;
	SetCommandClient(-1);
	const std::vector<FactsRegistry::Outcome> listed(8, FactsRegistry::Outcome::Listed);
	EXPECT_EQ(EngineFactories::cvar003.outcomes, listed);
	EXPECT_EQ(registry.Names(),
		(std::vector<std::string>{"qln_top", "qln_players", "qln_kernel", "qln_enable", "qln_log", "qln_status",
			"qln_version", "qln_reset"}));

	void *pEnable = registry.Find("QLN_Enable");
	ASSERT_NE(pEnable, nullptr);
	EXPECT_FALSE(abi::IsCommand(pEnable));
	EXPECT_EQ(abi::GetInt(pEnable), 1);
	abi::SetValue(pEnable, "0.9");
	EXPECT_EQ(abi::GetInt(pEnable), 0);
	EXPECT_STREQ(abi::GetString(pEnable), "0.9");
	EXPECT_STREQ(abi::GetDefault(pEnable), "1");

	void *pStatus = registry.Find("qln_status");
	ASSERT_NE(pStatus, nullptr);
	m_Console.Clear();
	abi::Dispatch(pStatus);
	EXPECT_EQ(m_Console.messages, QlnStatusText(false, "", 0));

	// A variable of the same name from elsewhere follows the module's, as the real
	// registry joins them; a command under a variable's name is refused.
	ConVar follower("qln_log", "7", FCVAR_UNREGISTERED, "");
	EXPECT_EQ(registry.Register(&follower), FactsRegistry::Outcome::Linked);
	abi::SetValue(&follower, "1");
	EXPECT_EQ(abi::GetInt(registry.Find("qln_log")), 1);
	ConCommand clash("qln_enable", nullptr, "", FCVAR_UNREGISTERED);
	EXPECT_EQ(registry.Register(&clash), FactsRegistry::Outcome::Clash);
}

struct ItemCase
{
	const char *name;
	bool command;
	const char *defaultText; // variables only
	const char *help;
};

class ConsoleItemDefinition : public ConsoleItems, public testing::WithParamInterface<ItemCase>
{
};

TEST_P(ConsoleItemDefinition, HasItsKindDefaultAndHelp)
{
	const ItemCase &c = GetParam();
	ConCommandBase *pItem = Item(c.name);
	ASSERT_NE(pItem, nullptr);
	EXPECT_EQ(pItem->IsCommand(), c.command);
	EXPECT_STREQ(pItem->GetHelpText(), c.help);
	if (!c.command)
	{
		EXPECT_STREQ(static_cast<ConVar *>(pItem)->GetDefault(), c.defaultText);
		EXPECT_STREQ(static_cast<ConVar *>(pItem)->GetString(), c.defaultText);
	}
}

INSTANTIATE_TEST_SUITE_P(Items, ConsoleItemDefinition,
	testing::Values(ItemCase{"qln_enable", false, "1", "Enables the Quenchline plugin"},
		ItemCase{"qln_log", false, "0", "Enables logging of new attackers to file"},
		ItemCase{"qln_status", true, nullptr,
			"Returns the status of the Quenchline plugin and prints the IP address of any blocked offenders"},
		ItemCase{"qln_version", true, nullptr, "prints the version of the Quenchline plugin"},
		ItemCase{"qln_reset", true, nullptr, "Resets the banned IP list"},
		ItemCase{"qln_kernel", false, "0",
			"Enables dropping empty datagrams in the system's kernel, a sample still counted (Linux only)"},
		ItemCase{"qln_players", false, "0",
			"Enables attack mode: during a flood the kernel filter passes every datagram of a connected player (Linux "
			"only)"},
		ItemCase{"qln_top", true, nullptr,
			"Prints the number of recorded senders, the empty-datagram rates and the top senders by count: qln_top "
			"[COUNT], COUNT 1 to 100, 10 when left out"}),
	[](const testing::TestParamInfo<ItemCase> &param) { return std::string(param.param.name); });

struct AccessCase
{
	bool dedicated;
	int commandClient;
	bool runs;
};

class ConsoleAccess : public ConsoleItems, public testing::WithParamInterface<AccessCase>
{
};

TEST_P(ConsoleAccess, CommandsRunOnlyForTheConsoleOrListenServerHost)
{
	const AccessCase &c = GetParam();
	ReceiveThroughSlot({{0, "192.0.2.1"}, {-1}});
	const std::string recorded = QlnStatusText(true, "192.0.2.1         1        \n", 1);

	EngineFactories::engineServer.dedicated = c.dedicated;
	SetCommandClient(c.commandClient);
	EXPECT_EQ(Run("qln_version"), c.runs ? "Version:1.0.0.0\n" : "");
	EXPECT_EQ(Run("qln_status"), c.runs ? recorded : "");
	EXPECT_EQ(Run("qln_reset"), "");

	EngineFactories::engineServer.dedicated = true;
	SetCommandClient(-1);
	EXPECT_EQ(Run("qln_status"), c.runs ? QlnStatusText(true, "", 1) : recorded);
}

INSTANTIATE_TEST_SUITE_P(Clients, ConsoleAccess,
	testing::Values(AccessCase{true, -1, true}, AccessCase{true, 0, false}, AccessCase{true, 3, false},
		AccessCase{true, INT_MIN, true}, AccessCase{false, -1, true}, AccessCase{false, 0, true},
		AccessCase{false, 1, false}, AccessCase{false, 7, false}, AccessCase{false, INT_MIN, true},
		// One more than the largest index must not wrap round to a number that passes.
		AccessCase{true, INT_MAX, false}, AccessCase{false, INT_MAX, false}));

TEST_F(ConsoleItems, VersionIsPrintedExactly)
{
	EXPECT_EQ(Run("qln_version"), "Version:1.0.0.0\n");
}

struct SwitchTextCase
{
	std::string label;
	std::string text;
	bool nonZero; // its integer value
};

// The texts that tell the switches' rule from others (a text compare, a number read some
// other way, a value of exactly 1 or above 0), and long texts that the module's own copy of
// the items stores; how a text reads as a number is the SDK's, tested with the console items.
const SwitchTextCase kSwitchTexts[] = {
	{"One", "1", true},
	{"Zero", "0", false},
	{"Fraction", "0.9", false},
	{"MinusOne", "-1", true},
	{"Word", "abc", false},
	{"Empty", "", false},
	{"LeadingBlank", " 1", true},
	{"Exponent", "1e3", true},
	{"Hexadecimal", "0x10", false},
	{"NegativeZero", "-0", false},
	{"LongOne", "1." + std::string(298, '0'), true},
	{"LongWord", std::string(300, 'x'), false},
};

// With a game directory whose log folder is there, so that qln_log can write.
class ConsoleSwitchText : public ConsoleItems, public testing::WithParamInterface<SwitchTextCase>
{
protected:
	void SetUp() override
	{
		ConsoleItems::SetUp();
		EngineFactories::engineServer.gameDir = m_GameDir.path.string();
		std::filesystem::create_directories(LogFile().parent_path());
	}
	std::filesystem::path LogFile() const { return m_GameDir.path / "addons" / "qln" / "log.txt"; }

	TempDir m_GameDir;
	LocalTimePlayback m_Time;
};

TEST_P(ConsoleSwitchText, StatusHeaderFollowsTheIntegerValueOfQlnEnable)
{
	Set("qln_enable", GetParam().text.c_str());
	EXPECT_EQ(Run("qln_status"), QlnStatusText(GetParam().nonZero, "", 0));
}

TEST_P(ConsoleSwitchText, EnableFiltersWhileItsValueIsNotZero)
{
	Set("qln_enable", GetParam().text.c_str());
	EXPECT_EQ(ReceiveThroughSlot({{0, "192.0.2.1"}, {-1}}), GetParam().nonZero ? -1 : 0);
	EXPECT_EQ(Run("qln_status"),
		QlnStatusText(
			GetParam().nonZero, GetParam().nonZero ? QlnStatusRow("192.0.2.1", 1) : "", GetParam().nonZero ? 1 : 0));
}

TEST_P(ConsoleSwitchText, LogWritesALineWhileItsValueIsNotZero)
{
	Set("qln_log", GetParam().text.c_str());
	EXPECT_EQ(ReceiveThroughSlot({{0, "198.51.100.2"}, {-1}}), -1);
	EXPECT_EQ(
		ReadBytes(LogFile()), GetParam().nonZero ? "[03/07/24 09:05:02 PM] Blocked 198.51.100.2." + kLineEnd : "");
}

INSTANTIATE_TEST_SUITE_P(Texts, ConsoleSwitchText, testing::ValuesIn(kSwitchTexts),
	[](const testing::TestParamInfo<SwitchTextCase> &param) { return param.param.label; });

TEST_F(ConsoleItems, StatusListsSendersInFirstSeenOrderAndResetKeepsTotal)
{
	ReceiveThroughSlot({{0, "10.0.0.1"}, {0, "203.0.113.45"}, {0, "10.0.0.1"}, {0, "192.0.2.200"}, {0, "10.0.0.1"},
		{0, "203.0.113.45"}, {0, "10.0.0.1"}, {0, "10.0.0.1"}, {-1}});
	EXPECT_EQ(Run("qln_status"),
		QlnStatusText(true,
			"10.0.0.1          5        \n"
			"203.0.113.45      2        \n"
			"192.0.2.200       1        \n",
			8));
	EXPECT_EQ(Run("qln_reset"), "");
	EXPECT_EQ(Run("qln_status"), QlnStatusText(true, "", 8));
}

// Each row shows its sender's four address bytes as dotted text, in their order, the ends
// of the range included.
TEST_F(ConsoleItems, StatusWritesEachSenderAsItsDottedAddress)
{
	const std::vector<std::string> senders = {"192.0.2.7", "0.0.0.0", "255.255.255.255", "10.0.0.1"};
	std::vector<Datagram> script;
	std::string rows;
	for (const std::string &sender : senders)
	{
		script.push_back({0, sender});
		rows += QlnStatusRow(sender, 1);
	}
	script.push_back({-1});
	EXPECT_EQ(ReceiveThroughSlot(script), -1);
	EXPECT_EQ(Run("qln_status"), QlnStatusText(true, rows, 4));
}

TEST_F(ConsoleItems, EnableSwitchTakesEffectAtTheNextReceive)
{
	Set("qln_enable", "0");
	EXPECT_EQ(ReceiveThroughSlot({{0, "192.0.2.1"}}), 0);
	Set("qln_enable", "1");
	EXPECT_EQ(ReceiveThroughSlot({{0, "192.0.2.1"}, {-1}}), -1);
	EXPECT_EQ(Run("qln_status"), QlnStatusText(true, "192.0.2.1         1        \n", 1));
}

// Windows offers no filter of a process's own: qln_kernel says so the first time it goes on
// and changes nothing else. On Linux setting it prints nothing. Filtering in the plugin and
// qln_status's listing go on as before on both, but for the kernel's lines on Linux.
TEST_F(ConsoleItems, KernelSwitchChangesNothingWhereTheSystemHasNoKernelFilter)
{
#if defined(_WIN32)
	const std::string told =
		"qln_kernel: this system offers no kernel filter; empty datagrams are filtered in the plugin.\n";
	const std::string kernelLines;
#else
	const std::string told;
	const std::string kernelLines = QlnKernelStatusText(0, 0, 0);
#endif
	ExpectToldOnceWhenSwitchedOn("qln_kernel", told);
	EXPECT_EQ(ReceiveThroughSlot({{0, "192.0.2.1"}, {0, "192.0.2.1"}, {-1}}), -1);
	EXPECT_EQ(Run("qln_status"), QlnStatusText(true, "192.0.2.1         2        \n", 2) + kernelLines);
	Set("qln_kernel", "0");
	EXPECT_EQ(Run("qln_status"), QlnStatusText(true, "192.0.2.1         2        \n", 2));
}

// qln_players on Windows says once that attack mode needs the kernel filter and changes
// nothing; on Linux setting it prints nothing. Filtering and the status stay as they were.
TEST_F(ConsoleItems, PlayersSwitchSaysOnceWhereTheSystemHasNoKernelFilter)
{
#if defined(_WIN32)
	const std::string told = "qln_players: attack mode needs the kernel filter, which this system does not offer; "
							 "nothing changes.\n";
#else
	const std::string told;
#endif
	ExpectToldOnceWhenSwitchedOn("qln_players", told);
	EXPECT_EQ(ReceiveThroughSlot({{0, "192.0.2.1"}, {-1}}), -1);
	EXPECT_EQ(Run("qln_status"), QlnStatusText(true, "192.0.2.1         1        \n", 1));
	Set("qln_players", "0");
}

struct NonNumberCase
{
	const char *item;
	const char *text;
	const char *warning; // exactly
	int value;           // what the item then reads as
};

// Each variable read by the number rule keeps the value the rule gives and says how it read
// the text, once for each change to such a text.
TEST_F(ConsoleItems, TextThatIsNoNumberKeepsItsValueAndGetsOneWarning)
{
	const NonNumberCase cases[] = {
		{"qln_enable", "on", "qln_enable \"on\" is not a number; it reads as 0\n", 0},
		{"qln_enable", "true", "qln_enable \"true\" is not a number; it reads as 0\n", 0},
		{"qln_enable", "1x", "qln_enable \"1x\" is not a number; it reads as 1\n", 1},
		{"qln_log", "yes", "qln_log \"yes\" is not a number; it reads as 0\n", 0},
		{"qln_kernel", "on", "qln_kernel \"on\" is not a number; it reads as 0\n", 0},
		{"qln_enable", "0.9", "", 0},
		{"qln_log", "1", "", 1},
	};
	for (const NonNumberCase &c : cases)
	{
		Set(c.item, "0");
		m_Console.Clear();
		Set(c.item, c.text);
		Set(c.item, c.text);
		EXPECT_EQ(m_Console.warnings, c.warning) << c.item << " " << c.text;
		EXPECT_EQ(static_cast<ConVar *>(Item(c.item))->GetInt(), c.value) << c.item << " " << c.text;
	}
	Set("qln_enable", "on");
	EXPECT_EQ(Run("qln_status"), QlnStatusText(false, "", 0));
}
struct TopCase
{
	std::vector<std::string> words; // as typed, the command's name first
	std::string printed;
};

// The senders with the highest counts first, as many as asked for; a count that is not one
// whole number from 1 to 100 gets the usage line and nothing else.
TEST_F(ConsoleItems, TopListsTheSendersWithTheHighestCountsFirst)
{
	ReceiveThroughSlot({{0, "10.0.0.1"}, {0, "203.0.113.45"}, {0, "10.0.0.1"}, {0, "192.0.2.200"}, {0, "10.0.0.1"},
		{0, "203.0.113.45"}, {0, "198.51.100.9"}, {-1}});
	const std::string head = "Senders recorded: 4 (at most 2048)\n";
	const std::string rows = QlnTopRow(1, "10.0.0.1", 3) + QlnTopRow(2, "203.0.113.45", 2) +
		QlnTopRow(3, "192.0.2.200", 1) + QlnTopRow(4, "198.51.100.9", 1);
	const TopCase cases[] = {
		{{"qln_top"}, TopHeadText("Empty datagrams swallowed", 4, 2048, 4) + rows},
		{{"qln_top", "2"},
			TopHeadText("Empty datagrams swallowed", 4, 2048, 2) + QlnTopRow(1, "10.0.0.1", 3) +
				QlnTopRow(2, "203.0.113.45", 2)},
		{{"qln_top", "100"}, TopHeadText("Empty datagrams swallowed", 4, 2048, 4) + rows},
		{{"qln_top", "0"}, TopUsageText("qln_top")},
		{{"qln_top", "101"}, TopUsageText("qln_top")},
		{{"qln_top", "ten"}, TopUsageText("qln_top")},
		{{"qln_top", "1", "2"}, TopUsageText("qln_top")},
	};
	for (const TopCase &c : cases)
	{
		EngineFactories::engineServer.commandWords = c.words;
		EXPECT_EQ(Run("qln_top"), c.printed) << testing::PrintToString(c.words);
	}
	// Refused by the access rule, it prints nothing.
	EngineFactories::engineServer.commandWords = {"qln_top"};
	SetCommandClient(3);
	EXPECT_EQ(Run("qln_top"), "");
}

TEST_F(ConsoleItems, TopOfAnEmptyRegistryHasNoRows)
{
	EngineFactories::engineServer.commandWords = {"qln_top"};
	EXPECT_EQ(Run("qln_top"), TopHeadText("Empty datagrams swallowed", 0, 2048, 0));
}
} // namespace
