#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/IEngineTrace.h"
#include "game/server/iplayerinfo.h"
#include "iserverplugin.h"
#include "loaded_plugin.h"
#include "vstdlib/random.h"

namespace
{
using raw_slot::Call;

// What the two library layers ask the engine's factory for, before anything else, as the
// engine sees the requests.
const std::vector<std::string> kLayerRequests = {"engine VEngineCvar004", "engine VProcessUtils001",
	"engine VFileSystem017", "engine VMaterialSystem079", "engine InputSystemVersion001",
	"engine NetworkSystemVersion001", "engine MaterialSystemHardwareConfig012", "engine DebugTextureInfo001",
	"engine VBAllocTracker001", "engine COLORCORRECTION_VERSION_1", "engine VP4001", "engine VMDLLIB001",
	"engine QueuedLoaderVersion001", "game PlayerInfoManager002"};
// Load fails if one of these four is missing, yet it still asks for all four, so the expected list
// is the same whichever one is withheld.
const std::vector<std::string> kRequiredRequests = {"engine VEngineServer021", "engine ISERVERPLUGINHELPERS001",
	"engine EngineTraceServer003", "engine VEngineRandom001"};

// Takes the first list by value, so appending leaves the shared constants unchanged.
std::vector<std::string> Concat(std::vector<std::string> first, const std::vector<std::string> &second)
{
	first.insert(first.end(), second.begin(), second.end());
	return first;
}

struct LoadCase
{
	// Becomes the last part of the test's name, so it must be unique and hold only letters, digits
	// or underscores.
	const char *label;
	std::set<std::string> withheld;
	// What Load returns, and equally whether the receive slot is expected to be replaced.
	bool result;
	std::vector<std::string> requestsAfterRequired; // after the layers' and the four required
	bool warned;
	// Console items registered with the version 003 cvar interface; this can be 0 even when Load
	// succeeds.
	size_t registered;
};

// LoadedPlugin already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ServerPluginLoad : public LoadedPlugin, public testing::WithParamInterface<LoadCase>
{
};

TEST_P(ServerPluginLoad, AsksInOrderAndInstallsOnlyOnSuccess)
{
	const LoadCase &c = GetParam();
	// Must come after SetUp, which resets the factories, and before Load, which asks them.
	EngineFactories::withheld = c.withheld;
	EXPECT_EQ(Load(), c.result);
	EXPECT_EQ(EngineFactories::requests, Concat(Concat(kLayerRequests, kRequiredRequests), c.requestsAfterRequired));
	EXPECT_EQ(m_Console.warnings, c.warned ? "Unable to load playerinfomanager, ignoring\n" : "");
	EXPECT_EQ(m_Console.messages, "");
	EXPECT_EQ(EngineFactories::cvar003.registered.size(), c.registered);
	EXPECT_EQ(g_pVCR->Hook_recvfrom != ReceiveScript::Receive, c.result);

	// Installed or not, the engine's receive still reaches its own function.
	EXPECT_EQ(ReceiveThroughSlot({{33, "192.0.2.1", 1, "payload"}}), 33);
	// A datagram with content is passed on at once, so the function beneath is called a single
	// time.
	EXPECT_EQ(ReceiveScript::Calls().size(), 1u);
}

// Requests that follow the four required ones. With 003 available, it is asked for twice and 004
// is not tried again. Without 003, 004 is tried: if found, 003 is asked for once more and Load
// succeeds; if not, Load fails after these two requests.
const std::vector<std::string> kCvar003 = {"engine VEngineCvar003", "engine VEngineCvar003"};
const std::vector<std::string> kCvar004 = {"engine VEngineCvar003", "engine VEngineCvar004", "engine VEngineCvar003"};
const std::vector<std::string> kNoCvar = {"engine VEngineCvar003", "engine VEngineCvar004"};

INSTANTIATE_TEST_SUITE_P(Withheld, ServerPluginLoad,
	testing::Values(LoadCase{"Nothing", {}, true, kCvar003, false, 8},
		LoadCase{"PlayerInfoManager", {INTERFACEVERSION_PLAYERINFOMANAGER}, true, kCvar003, true, 8},
		LoadCase{"EngineServer", {INTERFACEVERSION_VENGINESERVER}, false, {}, false, 0},
		LoadCase{"Helpers", {INTERFACEVERSION_ISERVERPLUGINHELPERS}, false, {}, false, 0},
		LoadCase{"EngineTrace", {INTERFACEVERSION_ENGINETRACE_SERVER}, false, {}, false, 0},
		LoadCase{"Random", {VENGINE_SERVER_RANDOM_INTERFACE_VERSION}, false, {}, false, 0},
		LoadCase{"RandomAndPlayerInfoManager",
			{VENGINE_SERVER_RANDOM_INTERFACE_VERSION, INTERFACEVERSION_PLAYERINFOMANAGER}, false, {}, true, 0},
		LoadCase{"Cvar003", {VENGINE_CVAR_INTERFACE_VERSION_003}, true, kCvar004, false, 0},
		LoadCase{"BothCvars", {VENGINE_CVAR_INTERFACE_VERSION_003, VENGINE_CVAR_INTERFACE_VERSION_004}, false, kNoCvar,
			false, 0}),
	[](const testing::TestParamInfo<LoadCase> &param) { return std::string(param.param.label); });

using ServerPluginLifecycle = LoadedPlugin;

TEST_F(ServerPluginLifecycle, FilterSwallowsThroughTheSlotEvenWithoutConsoleItems)
{
	EngineFactories::withheld = {VENGINE_CVAR_INTERFACE_VERSION_003};
	ASSERT_TRUE(Load());
	// The filter drops both empty datagrams and asks again within the same call, until -1 ends it:
	// three calls beneath for one receive of the engine.
	EXPECT_EQ(ReceiveThroughSlot({{0, "192.0.2.1"}, {0, "192.0.2.2"}, {-1}}), -1);
	EXPECT_EQ(ReceiveScript::Calls().size(), 3u);
}

TEST_F(ServerPluginLifecycle, UnloadGivesTheSlotBack)
{
	ASSERT_TRUE(Load());
	Unload();
	EXPECT_EQ(g_pVCR->Hook_recvfrom, ReceiveScript::Receive);
	// With the filter gone, the empty datagram reaches the caller as 0 instead of being swallowed.
	EXPECT_EQ(ReceiveThroughSlot({{0, "192.0.2.1"}}), 0);
}

// A global because the receive function is a plain function pointer with no object to count in.
int g_OtherReceives = 0;
int OtherReceive(int, char *, int, int, struct sockaddr *, int *)
{
	++g_OtherReceives;
	return -1;
}

TEST_F(ServerPluginLifecycle, SecondLoadEmptiesRegistryAndSavesTheSlotAfresh)
{
	ASSERT_TRUE(Load());
	SetCommandClient(-1);
	ReceiveThroughSlot({{0, "192.0.2.1"}, {-1}});
	Unload();
	// The slot changes hands between the two loads, so a function remembered from the first Load
	// would now be the wrong one to call or restore.
	g_pVCR->Hook_recvfrom = OtherReceive;

	ASSERT_TRUE(Load());
	// The sender recorded before is gone from the list, but the total of 1 blocked packet outlives
	// the second Load.
	EXPECT_EQ(Run("qln_status"), QlnStatusText(true, "", 1));
	g_OtherReceives = 0;
	ReceiveCall call;
	// The -1 from OtherReceive ends the receive after one call, which shows that the filter now
	// leads to it.
	EXPECT_EQ(call.Through(g_pVCR->Hook_recvfrom), -1);
	EXPECT_EQ(g_OtherReceives, 1);
	Unload();
	EXPECT_EQ(g_pVCR->Hook_recvfrom, OtherReceive);
}

TEST_F(ServerPluginLifecycle, FailedLoadLeavesRegistryAndSlot)
{
	ASSERT_TRUE(Load());
	SetCommandClient(-1);
	ReceiveThroughSlot({{0, "192.0.2.1"}, {-1}});
	Unload();

	// This Load fails after the registry was filled, so the row still shown below proves that a
	// failed Load does not clear it. The commands registered by the first Load also keep
	// answering.
	EngineFactories::withheld = {VENGINE_SERVER_RANDOM_INTERFACE_VERSION};
	EXPECT_FALSE(Load());
	EXPECT_EQ(g_pVCR->Hook_recvfrom, ReceiveScript::Receive);
	EXPECT_EQ(Run("qln_status"), QlnStatusText(true, "192.0.2.1         1        \n", 1));
}

TEST_F(ServerPluginLifecycle, CommandsRefuseQuietlyAfterLoadFoundNoEngineServer)
{
	ASSERT_TRUE(Load());
	Unload();
	// Unlike a Load that fails for want of the random interface, one without the engine server
	// leaves the commands silent.
	EngineFactories::withheld = {INTERFACEVERSION_VENGINESERVER};
	EXPECT_FALSE(Load());
	SetCommandClient(-1);
	EXPECT_EQ(Run("qln_version"), "");
	EXPECT_EQ(Run("qln_status"), "");
}

TEST_F(ServerPluginLifecycle, LoadWhileInstalledKeepsTheFunctionSavedFirst)
{
	ASSERT_TRUE(Load());
	// The slot already holds the filter at this point. Saving it again would make the filter its
	// own next function, and a receive would never get out of it.
	ASSERT_TRUE(Load());
	EXPECT_EQ(ReceiveThroughSlot({{0, "192.0.2.1"}, {-1}}), -1);
	EXPECT_EQ(ReceiveScript::Calls().size(), 2u);
	Unload();
	EXPECT_EQ(g_pVCR->Hook_recvfrom, ReceiveScript::Receive);
}

TEST_F(ServerPluginLifecycle, UnloadWithoutLoadLeavesTheSlot)
{
	// Nothing has been saved yet, so writing a saved function back would leave the slot without a
	// usable one.
	Unload();
	EXPECT_EQ(g_pVCR->Hook_recvfrom, ReceiveScript::Receive);
}

TEST_F(ServerPluginLifecycle, PauseLeavesTheFilterWorking)
{
	ASSERT_TRUE(Load());
	Call<void>(m_pPlugin, SLOT_PAUSE);
	EXPECT_EQ(ReceiveThroughSlot({{0, "192.0.2.1"}, {-1}}), -1);
	Call<void>(m_pPlugin, SLOT_UNPAUSE);
	EXPECT_EQ(ReceiveThroughSlot({{0, "192.0.2.1"}, {-1}}), -1);
	SetCommandClient(-1);
	// One packet blocked while paused and one after resuming make 2 for the sender and 2 in total.
	EXPECT_EQ(Run("qln_status"), QlnStatusText(true, "192.0.2.1         2        \n", 2));
}

TEST_F(ServerPluginLifecycle, ConsoleVariablesReportChangesThroughTheCvarOfLoad)
{
	ASSERT_TRUE(Load());
	Set("qln_log", "1");
	// The change is recorded as name, old value and new value. The 004 interface, although
	// requested during Load, hears nothing of it.
	EXPECT_EQ(EngineFactories::cvar003.changes, std::vector<std::string>{"qln_log:0->1"});
	EXPECT_TRUE(EngineFactories::cvar004.changes.empty());

	Unload();
	Set("qln_log", "0");
	EXPECT_EQ(EngineFactories::cvar003.changes.size(), 1u); // disconnected at unload
}

using ServerPluginSlots = LoadedPlugin;

TEST_F(ServerPluginSlots, CommandClientGetterFollowsTheEngine)
{
	// Before the engine has set an index, the getter answers 0.
	EXPECT_EQ(Call<int>(m_pPlugin, SLOT_COMMAND_CLIENT), 0);
	// Negative values down to INT_MIN must come back unchanged, without clamping.
	for (int index : {3, -1, INT_MIN})
	{
		SetCommandClient(index);
		EXPECT_EQ(Call<int>(m_pPlugin, SLOT_COMMAND_CLIENT), index);
	}
}

TEST_F(ServerPluginSlots, DescriptionNamesThePluginAndItsHome)
{
	const std::string description = Call<const char *>(m_pPlugin, SLOT_DESCRIPTION);
	// Searching backwards from position 0 can match only at the start, so this is a prefix check.
	EXPECT_EQ(description.rfind("Quenchline, ", 0), 0u) << description;
	EXPECT_GT(description.size(), std::strlen("Quenchline, "));
	EXPECT_EQ(description.find('\n'), std::string::npos);
}

TEST_F(ServerPluginSlots, ClientCallbacksContinueAndTouchNothing)
{
	// The pointer leads to no real entity, so a callback that read through it would most likely
	// crash the test. Load is not called here either, so the answers cannot depend on it.
	edict_t *const pEntity = reinterpret_cast<edict_t *>(0x1234);
	for (bool allow : {true, false})
	{
		bool allowConnect = allow;
		char reject[16] = "untouched";
		// The extra parentheses keep the commas of the template arguments from splitting the
		// macro's arguments.
		EXPECT_EQ((Call<int, bool *, edict_t *, const char *, const char *, char *, int>(
					  m_pPlugin, SLOT_CLIENT_CONNECT, &allowConnect, pEntity, "name", "192.0.2.1:27005", reject, 16)),
			PLUGIN_CONTINUE);
		EXPECT_EQ(allowConnect, allow);
		EXPECT_STREQ(reject, "untouched");
	}
	EXPECT_EQ(Call<int>(m_pPlugin, SLOT_CLIENT_COMMAND, pEntity), PLUGIN_CONTINUE);
	EXPECT_EQ((Call<int, const char *, const char *>(m_pPlugin, SLOT_NETWORK_ID_VALIDATED, "user", "STEAM_0:1:2")),
		PLUGIN_CONTINUE);
}

TEST_F(ServerPluginSlots, EngineEventsChangeNothing)
{
	// Loading first gives the events something to disturb: the installed hook, the command client
	// and the empty registry are all checked at the end.
	ASSERT_TRUE(Load());
	SetCommandClient(-1);
	edict_t *const pEntity = reinterpret_cast<edict_t *>(0x1234);
	Call<void>(m_pPlugin, SLOT_LEVEL_INIT, "de_dust");
	Call<void>(m_pPlugin, SLOT_SERVER_ACTIVATE, pEntity, 7, 16);
	Call<void>(m_pPlugin, SLOT_GAME_FRAME, true);
	Call<void>(m_pPlugin, SLOT_LEVEL_SHUTDOWN);
	Call<void>(m_pPlugin, SLOT_CLIENT_ACTIVE, pEntity);
	Call<void>(m_pPlugin, SLOT_CLIENT_DISCONNECT, pEntity);
	Call<void>(m_pPlugin, SLOT_CLIENT_PUT_IN_SERVER, pEntity, "player");
	Call<void>(m_pPlugin, SLOT_CLIENT_SETTINGS_CHANGED, pEntity);
	Call<void>(
		m_pPlugin, SLOT_QUERY_CVAR_VALUE_FINISHED, 9, pEntity, eQueryCvarValueStatus_ValueIntact, "name", "value");
	// The game-event half of the object, the second base after the first's table pointer: it
	// subscribes to nothing, so an event that arrives all the same changes nothing.
	void *pListener = static_cast<char *>(m_pPlugin) + sizeof(void *);
	// A virtual destructor takes one table entry in some C++ ABIs and two in others, so the index
	// of a method declared beside it is computed.
	Call<void>(pListener, raw_slot::VtableIndex(SLOT_FIRE_GAME_EVENT, SLOT_LISTENER_DESTRUCTOR),
		reinterpret_cast<KeyValues *>(0x5678));

	EXPECT_EQ(Call<int>(m_pPlugin, SLOT_COMMAND_CLIENT), -1);
	EXPECT_NE(g_pVCR->Hook_recvfrom, ReceiveScript::Receive);
	EXPECT_EQ(Run("qln_status"), QlnStatusText(true, "", 0));
	EXPECT_EQ(m_Console.warnings, "");
}
} // namespace
