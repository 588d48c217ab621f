// Calls the console-item slots that the engine calls, by the host's slot number, through
// raw function pointers with the host's calling convention, on implementations that record
// what arrived. A slot out of place or a wrong convention shows as a wrong trace. The other
// interfaces' tables are in platform_layout_test.cpp.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "icvar.h"
#include "raw_slot.h"
#include "tier1/convar.h"

using raw_slot::Call;
using raw_slot::VtableIndex;

namespace
{
std::vector<std::string> g_Trace;

void Note(const std::string &event)
{
	g_Trace.push_back(event);
}

class RecordingCvar : public ICvar
{
public:
	void SDK_THISCALL RegisterConCommandBase(ConCommandBase *pCommandBase) override
	{
		Note(std::string("Register ") + pCommandBase->GetName());
	}
	void SDK_THISCALL CallGlobalChangeCallbacks(ConVar *pVar, const char *pOldString) override
	{
		Note(std::string("Changed ") + pVar->GetName() + " " + pOldString);
	}
};

TEST(RawSlots, CvarSlots5And12)
{
	RecordingCvar cvar;
	ConVar var("raw_slot_var", "1");
	void *p = static_cast<ICvar *>(&cvar);
	g_Trace.clear();
	Call<void>(p, 5, static_cast<ConCommandBase *>(&var));
	Call<void>(p, 12, &var, "old");
	EXPECT_EQ(g_Trace, (std::vector<std::string>{"Register raw_slot_var", "Changed raw_slot_var old"}));
}

class RecordingAccessor : public IConCommandBaseAccessor
{
public:
	bool SDK_THISCALL RegisterConCommandBase(ConCommandBase *pVar) override
	{
		Note(std::string("Accessor ") + pVar->GetName());
		return true;
	}
};

void RawSlotHandler()
{
	Note("Handler");
}

TEST(RawSlots, ConsoleItemsAsTheEngineCallsThem)
{
	RecordingAccessor accessor;
	ConVar var("raw_slot_item", "3", 0x100, "help text");
	ConCommand command("raw_slot_command", RawSlotHandler, "command help", 0);
	constexpr int kDestructor = 0;
	g_Trace.clear();
	EXPECT_TRUE((Call<bool>(static_cast<IConCommandBaseAccessor *>(&accessor), 0, static_cast<ConCommandBase *>(&var))));

	void *pVar = static_cast<ConCommandBase *>(&var);
	void *pCommand = static_cast<ConCommandBase *>(&command);
	EXPECT_FALSE(Call<bool>(pVar, VtableIndex(1, kDestructor)));
	EXPECT_TRUE(Call<bool>(pCommand, VtableIndex(1, kDestructor)));
	EXPECT_TRUE(Call<bool>(pVar, VtableIndex(2, kDestructor), 0x100));
	Call<void>(pVar, VtableIndex(3, kDestructor), 0x40000);
	EXPECT_EQ(Call<int>(pVar, VtableIndex(4, kDestructor)), 0x40100);
	EXPECT_STREQ(Call<const char *>(pVar, VtableIndex(5, kDestructor)), "raw_slot_item");
	EXPECT_STREQ(Call<const char *>(pVar, VtableIndex(6, kDestructor)), "help text");
	EXPECT_FALSE(Call<bool>(pVar, VtableIndex(7, kDestructor)));
	EXPECT_EQ(Call<void *>(pCommand, VtableIndex(8, kDestructor)), pVar);
	Call<void>(pCommand, VtableIndex(9, kDestructor), static_cast<void *>(nullptr));
	EXPECT_EQ(command.GetNext(), nullptr);
	Call<void>(pVar, VtableIndex(10, kDestructor), "7.5");
	EXPECT_STREQ(Call<const char *>(pVar, VtableIndex(11, kDestructor)), "7.5");
	EXPECT_STREQ(Call<const char *>(pVar, VtableIndex(12, kDestructor)), "3");
	EXPECT_EQ(var.GetInt(), 7);
	Call<void>(pCommand, VtableIndex(10, kDestructor));
	EXPECT_EQ(g_Trace, (std::vector<std::string>{"Accessor raw_slot_item", "Handler"}));
}
} // namespace
