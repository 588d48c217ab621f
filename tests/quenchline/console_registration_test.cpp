#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_items.h"
#include "console_registration.h"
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

ConCommandBase *const kItems[] = {&qln_enable, &qln_log, &qln_status, &qln_version, &qln_reset};

// Registration marks the items for the rest of the process, so the whole course runs in
// one test: first without "VEngineCvar003", then with it, then once more.
TEST(ConsoleRegistration, RegistersEachItemOnceNewestFirstThrough003Only)
{
	g_Offered = {"VEngineCvar004"};
	RegisterConsoleItems(Factory);
	EXPECT_EQ(g_Requests, std::vector<std::string>{"VEngineCvar003"});
	EXPECT_EQ(g_pEngineCvar, nullptr);
	EXPECT_TRUE(g_Cvar.registered.empty());
	for (ConCommandBase *pItem : kItems)
		EXPECT_FALSE(pItem->IsRegistered()) << pItem->GetName();

	g_Offered = {"VEngineCvar003"};
	RegisterConsoleItems(Factory);
	EXPECT_EQ(g_pEngineCvar, static_cast<ICvar *>(&g_Cvar));
	EXPECT_EQ(RegisteredNames(), (std::vector<std::string>{"qln_reset", "qln_version", "qln_status", "qln_log", "qln_enable"}));
	for (ConCommandBase *pItem : kItems)
	{
		EXPECT_EQ(pItem->GetFlags(), FCVAR_PLUGIN_ITEM) << pItem->GetName();
		EXPECT_EQ(pItem->GetNext(), nullptr) << pItem->GetName();
		EXPECT_TRUE(pItem->IsRegistered()) << pItem->GetName();
	}

	RegisterConsoleItems(Factory);
	EXPECT_EQ(g_Cvar.registered.size(), 5u);
	for (ConCommandBase *pItem : kItems)
		EXPECT_EQ(pItem->GetFlags(), FCVAR_PLUGIN_ITEM) << pItem->GetName();
}
} // namespace

namespace
{
// Runs after the course above, with every item registered: a host that dropped the items
// while the library stayed in memory gets all five again, once.
TEST(ConsoleRegistration, AfterTheHostDroppedTheItemsRegistersEachOnceMore)
{
	g_Offered = {"VEngineCvar003"};
	RegisterConsoleItems(Factory);
	g_Cvar.registered.clear();

	NoteConsoleItemsDropped();
	RegisterConsoleItems(Factory);
	EXPECT_EQ(RegisteredNames(), (std::vector<std::string>{"qln_reset", "qln_version", "qln_status", "qln_log", "qln_enable"}));
	for (ConCommandBase *pItem : kItems)
		EXPECT_EQ(pItem->GetFlags(), FCVAR_PLUGIN_ITEM) << pItem->GetName();

	RegisterConsoleItems(Factory);
	EXPECT_EQ(g_Cvar.registered.size(), 5u);
}
} // namespace
