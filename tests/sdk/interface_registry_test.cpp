/*
 * Checks the registry that maps interface names to create functions, and the text of the interface
 * name macros. The entries are static objects that link themselves into one chain during program
 * start, so the tests only look names up. Each registered object is a separate global, and the
 * address a lookup returns tells which entry answered.
 */
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "eiface.h"
#include "engine/IEngineTrace.h"
#include "icvar.h"
#include "interface.h"
#include "game/server/iplayerinfo.h"
#include "iserverplugin.h"
#include "metamod/ISmmPlugin.h"
#include "vstdlib/random.h"

namespace
{
class IExample
{
public:
	virtual int SDK_THISCALL Value() = 0;

protected:
	// Protected and not virtual: nobody can delete through the interface, and the destructor takes
	// no slot in its table.
	~IExample() {}
};

class CExampleOld : public IExample
{
public:
	int SDK_THISCALL Value() override { return 1; }
};
class CExampleNew : public IExample
{
public:
	int SDK_THISCALL Value() override { return 2; }
};

CExampleOld g_ExampleOld;
CExampleNew g_ExampleNew;
CExampleOld g_ExampleShadowed;

EXPOSE_SINGLE_INTERFACE_GLOBALVAR(CExampleOld, IExample, "EXAMPLE001", g_ExampleOld)
EXPOSE_SINGLE_INTERFACE_GLOBALVAR(CExampleNew, IExample, "EXAMPLE002", g_ExampleNew)

// The same name registered twice: the newer entry, at the head of the chain, wins.
void *CreateShadowed()
{
	// The caller gets a bare void pointer and treats it as the interface, so the conversion to
	// IExample has to happen here.
	return static_cast<IExample *>(&g_ExampleShadowed);
}
// Globals in one source file are constructed in order of definition. This entry comes after the
// macro's entry for "EXAMPLE001" and so ends up ahead of it in the chain.
InterfaceReg g_ShadowedReg(CreateShadowed, "EXAMPLE001");

TEST(InterfaceRegistry, FindsWholeNameAndWritesOk)
{
	// Starts at a value that is not the expected code, so a lookup that forgot to write it would
	// fail the check.
	int rc = -7;
	void *p = InterfaceReg::CreateInterfaceFromRegistry("EXAMPLE002", &rc);
	EXPECT_EQ(p, static_cast<IExample *>(&g_ExampleNew));
	EXPECT_EQ(rc, IFACE_OK);
	EXPECT_EQ(InterfaceReg::CreateInterfaceFromRegistry("EXAMPLE002", nullptr), p);
}

TEST(InterfaceRegistry, NewestEntryWins)
{
	EXPECT_EQ(
		InterfaceReg::CreateInterfaceFromRegistry("EXAMPLE001", nullptr), static_cast<IExample *>(&g_ExampleShadowed));
}

TEST(InterfaceRegistry, NearMissesFailWithCode)
{
	// Matching is case-sensitive and covers the whole length, and a null name fails like an
	// unknown one. The cast gives the null the same type as the strings, which the braced list
	// needs to deduce its element type.
	for (const char *name :
		{"example002", "EXAMPLE0020", "EXAMPLE00", "EXAMPLE003", "", static_cast<const char *>(nullptr)})
	{
		int rc = -7;
		EXPECT_EQ(InterfaceReg::CreateInterfaceFromRegistry(name, &rc), nullptr) << (name ? name : "(null)");
		EXPECT_EQ(rc, IFACE_FAILED);
		EXPECT_EQ(InterfaceReg::CreateInterfaceFromRegistry(name, nullptr), nullptr);
	}
}
// The names the hosts register their interfaces under, written from the facts: every other
// test and the testbed use the SDK's names for them.
TEST(InterfaceNames, AreTheHostsNames)
{
	// std::string pairs make the comparison look at the text, not at the addresses of two
	// literals.
	const std::pair<std::string, std::string> names[] = {
		{INTERFACEVERSION_ISERVERPLUGINCALLBACKS, "ISERVERPLUGINCALLBACKS002"},
		{INTERFACEVERSION_ISERVERPLUGINHELPERS, "ISERVERPLUGINHELPERS001"},
		{INTERFACEVERSION_VENGINESERVER, "VEngineServer021"},
		{INTERFACEVERSION_ENGINETRACE_SERVER, "EngineTraceServer003"},
		{VENGINE_SERVER_RANDOM_INTERFACE_VERSION, "VEngineRandom001"},
		{VENGINE_CVAR_INTERFACE_VERSION_003, "VEngineCvar003"},
		{VENGINE_CVAR_INTERFACE_VERSION_004, "VEngineCvar004"},
		{INTERFACEVERSION_PLAYERINFOMANAGER, "PlayerInfoManager002"},
		{PLAPI_NAME, "ISmmPlugin"},
	};
	for (const auto &[macro, fact] : names)
		EXPECT_EQ(macro, fact);
}
} // namespace
