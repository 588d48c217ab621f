#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_item_slots.h"
#include "facts_registry.h"
#include "loaded_plugin.h"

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
	EXPECT_EQ(names, (std::vector<std::string>{"qln_reset", "qln_version", "qln_status", "qln_log", "qln_enable"}));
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
	const std::vector<FactsRegistry::Outcome> listed(5, FactsRegistry::Outcome::Listed);
	EXPECT_EQ(EngineFactories::cvar003.outcomes, listed);
	EXPECT_EQ(registry.Names(),
		(std::vector<std::string>{"qln_enable", "qln_log", "qln_status", "qln_version", "qln_reset"}));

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
		ItemCase{"qln_reset", true, nullptr, "Resets the banned IP list"}),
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

struct StatusCase
{
	const char *enable;
	bool enabled;
};

class ConsoleStatusSwitch : public ConsoleItems, public testing::WithParamInterface<StatusCase>
{
};

TEST_P(ConsoleStatusSwitch, HeaderFollowsTheIntegerValueOfQlnEnable)
{
	Set("qln_enable", GetParam().enable);
	EXPECT_EQ(Run("qln_status"), QlnStatusText(GetParam().enabled, "", 0));
}

INSTANTIATE_TEST_SUITE_P(Texts, ConsoleStatusSwitch,
	testing::Values(StatusCase{"1", true}, StatusCase{"0", false}, StatusCase{"0.9", false}, StatusCase{"-1", true},
		StatusCase{"abc", false}));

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

TEST_F(ConsoleItems, EnableSwitchTakesEffectAtTheNextReceive)
{
	Set("qln_enable", "0");
	EXPECT_EQ(ReceiveThroughSlot({{0, "192.0.2.1"}}), 0);
	Set("qln_enable", "1");
	EXPECT_EQ(ReceiveThroughSlot({{0, "192.0.2.1"}, {-1}}), -1);
	EXPECT_EQ(Run("qln_status"), QlnStatusText(true, "192.0.2.1         1        \n", 1));
}
} // namespace
