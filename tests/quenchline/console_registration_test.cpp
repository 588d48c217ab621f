#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_item_slots.h"
#include "console_items.h"
#include "console_registration.h"
#include "icvar.h"
#include "recording_cvar.h"

namespace
{
std::vector<std::string> g_Requests;
std::set<std::string> g_Offered;
RecordingCvar g_Cvar;

void *Factory(const char *pName, int *pReturnCode)
{
	EXPECT_EQ(pReturnCode, nullptr);
	g_Requests.push_back(pName);
	return g_Offered.count(pName) != 0 ? static_cast<ICvar *>(&g_Cvar) : nullptr;
}

std::vector<std::string> RegisteredNames()
{
	std::vector<std::string> names;
	for (ConCommandBase *pItem : g_Cvar.registered)
		names.push_back(pItem->GetName());
	return names;
}

ConCommandBase *const kItems[] = {
	&qln_players, &qln_kernel, &qln_enable, &qln_log, &qln_status, &qln_version, &qln_reset};

// Registration marks the items for the rest of the process, so the whole course runs in
// one test: first without VEngineCvar003, then with it, then once more.
TEST(ConsoleRegistration, RegistersEachItemOnceNewestFirstThrough003Only)
{
	g_Offered = {VENGINE_CVAR_INTERFACE_VERSION_004};
	RegisterConsoleItems(Factory);
	EXPECT_EQ(g_Requests, std::vector<std::string>{VENGINE_CVAR_INTERFACE_VERSION_003});
	EXPECT_EQ(g_pEngineCvar, nullptr);
	EXPECT_TRUE(g_Cvar.registered.empty());
	for (ConCommandBase *pItem : kItems)
		EXPECT_FALSE(pItem->IsRegistered()) << pItem->GetName();

	g_Offered = {VENGINE_CVAR_INTERFACE_VERSION_003};
	RegisterConsoleItems(Factory);
	EXPECT_EQ(g_pEngineCvar, static_cast<ICvar *>(&g_Cvar));
	EXPECT_EQ(RegisteredNames(),
		(std::vector<std::string>{"qln_reset", "qln_version", "qln_status", "qln_log", "qln_enable", "qln_kernel",
			"qln_players", "qln_top"}));
	for (ConCommandBase *pItem : kItems)
	{
		EXPECT_EQ(console_item_slots::Flags(pItem), FCVAR_PLUGIN) << pItem->GetName();
		EXPECT_EQ(pItem->GetNext(), nullptr) << pItem->GetName();
		EXPECT_TRUE(pItem->IsRegistered()) << pItem->GetName();
	}

	RegisterConsoleItems(Factory);
	EXPECT_EQ(g_Cvar.registered.size(), 8u);
	for (ConCommandBase *pItem : kItems)
		EXPECT_EQ(console_item_slots::Flags(pItem), FCVAR_PLUGIN) << pItem->GetName();
}
} // namespace

namespace
{
// Runs after the course above, with every item registered: a host that dropped the items
// while the library stayed in memory gets all seven again, once, each variable back at its
// default as at a fresh load.
TEST(ConsoleRegistration, AfterTheHostDroppedTheItemsRegistersEachOnceMoreFromTheDefaults)
{
	g_Offered = {VENGINE_CVAR_INTERFACE_VERSION_003};
	RegisterConsoleItems(Factory);
	qln_enable.SetValue("0");
	qln_log.SetValue("1");
	qln_kernel.SetValue("1");
	qln_players.SetValue("1");

	g_Cvar.DropAll();
	NoteConsoleItemsDropped();
	RegisterConsoleItems(Factory);
	EXPECT_EQ(RegisteredNames(),
		(std::vector<std::string>{"qln_reset", "qln_version", "qln_status", "qln_log", "qln_enable", "qln_kernel",
			"qln_players", "qln_top"}));
	for (ConCommandBase *pItem : kItems)
	{
		EXPECT_EQ(console_item_slots::Flags(pItem), FCVAR_PLUGIN) << pItem->GetName();
		EXPECT_TRUE(pItem->IsRegistered()) << pItem->GetName();
		EXPECT_EQ(pItem->GetNext(), nullptr) << pItem->GetName();
	}
	EXPECT_STREQ(qln_enable.GetString(), "1");
	EXPECT_EQ(qln_enable.GetInt(), 1);
	EXPECT_STREQ(qln_log.GetString(), "0");
	EXPECT_EQ(qln_log.GetInt(), 0);
	EXPECT_STREQ(qln_kernel.GetString(), "0");
	EXPECT_STREQ(qln_players.GetString(), "0");

	RegisterConsoleItems(Factory);
	EXPECT_EQ(g_Cvar.registered.size(), 8u);
}

// A host that keeps the items registered keeps them as they are, values included.
TEST(ConsoleRegistration, ItemsTheHostKeptAreNotHandedOverAgain)
{
	g_Offered = {VENGINE_CVAR_INTERFACE_VERSION_003};
	RegisterConsoleItems(Factory);
	const size_t before = g_Cvar.registered.size();
	qln_enable.SetValue("0");
	NoteConsoleItemsDropped();
	RegisterConsoleItems(Factory);
	EXPECT_EQ(g_Cvar.registered.size(), before);
	EXPECT_STREQ(qln_enable.GetString(), "0");
	qln_enable.SetValue("1");
}
} // namespace
