// Calls the console-variable interface and the item accessor by the host's slot numbers,
// through raw function pointers with the host's calling convention, on implementations
// that record what arrived. A slot out of place or a wrong convention shows as a wrong trace.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "icvar.h"
#include "raw_slot.h"
#include "tier1/convar.h"

using raw_slot::Call;

namespace
{
// Both tests append to this one list and compare it whole, so each clears it just before its first
// raw call; entries left from an earlier test would fail the comparison.
std::vector<std::string> g_Trace;

void Note(const std::string &event)
{
	g_Trace.push_back(event);
}

// The text of %p differs between C libraries, so expected entries are built with this function too
// and match whatever the format. The 32 bytes leave room for a 64-bit address in hexadecimal.
std::string Str(const void *p)
{
	char text[32];
	std::snprintf(text, sizeof(text), "%p", p);
	return text;
}

// These addresses are not real functions and must not be called or read through. They differ so
// that a pointer arriving in the wrong call shows in the trace.
void *kFactoryA = reinterpret_cast<void *>(0x1000);
void *kFactoryB = reinterpret_cast<void *>(0x2000);

class RecordingCvar : public ICvar
{
public:
	bool SDK_THISCALL Connect(CreateInterfaceFn factory) override
	{
		Note("Connect " + Str(reinterpret_cast<void *>(factory)));
		return true;
	}
	void SDK_THISCALL Disconnect() override { Note("Disconnect"); }
	void *SDK_THISCALL QueryInterface(const char *pName) override
	{
		Note(std::string("QueryInterface ") + pName);
		// The test compares this result with the pointer it called through, which checks that a
		// pointer return value survives the raw call.
		return this;
	}
	InitReturnVal_t SDK_THISCALL Init() override
	{
		Note("Init");
		return INIT_OK;
	}
	void SDK_THISCALL Shutdown() override { Note("Shutdown"); }
	void SDK_THISCALL RegisterConCommandBase(ConCommandBase *pCommandBase) override
	{
		Note(std::string("Register ") + pCommandBase->GetName());
	}
	const char *SDK_THISCALL GetCommandLineValue(const char *pName) override
	{
		Note(std::string("GetCommandLineValue ") + pName);
		return "line";
	}
	ConVar *SDK_THISCALL FindVar(const char *pName) override
	{
		Note(std::string("FindVar ") + pName);
		return nullptr;
	}
	// Both overloads return null, so the word "const" in the trace is what tells them apart.
	const ConVar *SDK_THISCALL FindVar(const char *pName) const override
	{
		Note(std::string("FindVar const ") + pName);
		return nullptr;
	}
	ConCommandBase *SDK_THISCALL GetCommands() override
	{
		Note("GetCommands");
		return nullptr;
	}
	void SDK_THISCALL UnlinkVariables(int flag) override { Note("UnlinkVariables " + std::to_string(flag)); }
	void SDK_THISCALL InstallGlobalChangeCallback(FnChangeCallback callback) override
	{
		Note("InstallGlobalChangeCallback " + Str(reinterpret_cast<void *>(callback)));
	}
	void SDK_THISCALL CallGlobalChangeCallback(ConVar *pVar, const char *pOldString) override
	{
		Note(std::string("Changed ") + pVar->GetName() + " " + pOldString);
	}
};

TEST(RawSlots, CvarAllThirteenSlotsWithTheFindVarPairInEachCompilersOrder)
{
	RecordingCvar cvar;
	ConVar var("raw_slot_var", "1");
	// Casting to the interface first gives the address of the ICvar part, where the table pointer
	// is looked up; as void * it leaves no type for the compiler to choose an overload by.
	void *p = static_cast<ICvar *>(&cvar);
#if defined(PLATFORM_WINDOWS)
	// Microsoft's compiler places overloads of one name in reverse order of declaration, others in
	// the order declared, so slots 7 and 8 trade places while the slots around them stay put.
	constexpr int kFindVarConst = 7, kFindVar = 8;
#else
	constexpr int kFindVar = 7, kFindVarConst = 8;
#endif
	// Cleared after the variable is constructed, so the trace starts with slot 0.
	g_Trace.clear();
	EXPECT_TRUE(Call<bool>(p, 0, kFactoryA));
	Call<void>(p, 1);
	EXPECT_EQ(Call<void *>(p, 2, VENGINE_CVAR_INTERFACE_VERSION_003), p);
	EXPECT_EQ(Call<int>(p, 3), INIT_OK);
	Call<void>(p, 4);
	// The slot takes a base pointer, and a raw call has no declared parameter to convert to, so
	// the cast is made here.
	Call<void>(p, 5, static_cast<ConCommandBase *>(&var));
	EXPECT_STREQ(Call<const char *>(p, 6, "name"), "line");
	// Calling by constant keeps the trace order the same on each platform: "a" must reach the
	// plain overload and "b" the const one.
	EXPECT_EQ(Call<void *>(p, kFindVar, "a"), nullptr);
	EXPECT_EQ(Call<void *>(p, kFindVarConst, "b"), nullptr);
	EXPECT_EQ(Call<void *>(p, 9), nullptr);
	Call<void>(p, 10, 4);
	Call<void>(p, 11, kFactoryB);
	Call<void>(p, 12, &var, "old");
	// Slots 0 to 12 are called once each, giving thirteen entries; a missing, repeated or swapped
	// call breaks the comparison.
	const std::vector<std::string> expected = {"Connect " + Str(kFactoryA), "Disconnect",
		"QueryInterface VEngineCvar003", "Init", "Shutdown", "Register raw_slot_var", "GetCommandLineValue name",
		"FindVar a", "FindVar const b", "GetCommands", "UnlinkVariables 4",
		"InstallGlobalChangeCallback " + Str(kFactoryB), "Changed raw_slot_var old"};
	EXPECT_EQ(g_Trace, expected);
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

TEST(RawSlots, ConCommandBaseAccessorSlot0)
{
	RecordingAccessor accessor;
	ConVar var("raw_slot_item", "3", FCVAR_UNREGISTERED);
	g_Trace.clear();
	EXPECT_TRUE(
		(Call<bool>(static_cast<IConCommandBaseAccessor *>(&accessor), 0, static_cast<ConCommandBase *>(&var))));
	// The name shows that the item pointer arrived intact, and the single entry that the slot ran
	// once.
	EXPECT_EQ(g_Trace, std::vector<std::string>{"Accessor raw_slot_item"});
}

} // namespace
