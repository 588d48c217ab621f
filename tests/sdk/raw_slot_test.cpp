// Calls every slot that the engine or Metamod:Source calls, by the host's slot number,
// through raw function pointers with the host's calling convention, on implementations
// that record what arrived. A slot out of place or a wrong convention shows as a wrong trace.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eiface.h"
#include "icvar.h"
#include "igameevents.h"
#include "iserverplugin.h"
#include "metamod/ISmmAPI.h"
#include "metamod/ISmmPlugin.h"
#include "raw_slot.h"
#include "tier0/memalloc.h"
#include "tier1/convar.h"

using raw_slot::Call;
using raw_slot::CallVariadic;
using raw_slot::VtableIndex;

namespace
{
std::vector<std::string> g_Trace;

void Note(const std::string &event)
{
	g_Trace.push_back(event);
}

std::string Str(const void *p)
{
	char text[32];
	std::snprintf(text, sizeof(text), "%p", p);
	return text;
}

edict_t *const kEdict = reinterpret_cast<edict_t *>(0x1234);

class RecordingPlugin : public IServerPluginCallbacks
{
public:
	bool SDK_THISCALL Load(CreateInterfaceFn a, CreateInterfaceFn b) override
	{
		Note("Load " + Str(reinterpret_cast<void *>(a)) + " " + Str(reinterpret_cast<void *>(b)));
		return true;
	}
	void SDK_THISCALL Unload() override { Note("Unload"); }
	void SDK_THISCALL Pause() override { Note("Pause"); }
	void SDK_THISCALL UnPause() override { Note("UnPause"); }
	const char *SDK_THISCALL GetPluginDescription() override { return "described"; }
	void SDK_THISCALL LevelInit(const char *pMapName) override { Note(std::string("LevelInit ") + pMapName); }
	void SDK_THISCALL ServerActivate(edict_t *p, int count, int max) override
	{
		Note("ServerActivate " + Str(p) + " " + std::to_string(count) + " " + std::to_string(max));
	}
	void SDK_THISCALL GameFrame(bool simulating) override { Note("GameFrame " + std::to_string(simulating)); }
	void SDK_THISCALL LevelShutdown() override { Note("LevelShutdown"); }
	void SDK_THISCALL ClientActive(edict_t *p) override { Note("ClientActive " + Str(p)); }
	void SDK_THISCALL ClientDisconnect(edict_t *p) override { Note("ClientDisconnect " + Str(p)); }
	void SDK_THISCALL ClientPutInServer(edict_t *p, const char *name) override
	{
		Note("ClientPutInServer " + Str(p) + " " + name);
	}
	void SDK_THISCALL SetCommandClient(int index) override { Note("SetCommandClient " + std::to_string(index)); }
	void SDK_THISCALL ClientSettingsChanged(edict_t *p) override { Note("ClientSettingsChanged " + Str(p)); }
	PLUGIN_RESULT SDK_THISCALL ClientConnect(bool *allow, edict_t *p, const char *name, const char *address,
		char *reject, int maxlen) override
	{
		Note("ClientConnect " + std::to_string(*allow) + " " + Str(p) + " " + name + " " + address + " " + reject +
			" " + std::to_string(maxlen));
		return PLUGIN_STOP;
	}
	PLUGIN_RESULT SDK_THISCALL ClientCommand(edict_t *p) override
	{
		Note("ClientCommand " + Str(p));
		return PLUGIN_OVERRIDE;
	}
	PLUGIN_RESULT SDK_THISCALL NetworkIDValidated(const char *user, const char *id) override
	{
		Note(std::string("NetworkIDValidated ") + user + " " + id);
		return PLUGIN_STOP;
	}
	void SDK_THISCALL OnQueryCvarValueFinished(QueryCvarCookie_t cookie, edict_t *p, EQueryCvarValueStatus status,
		const char *name, const char *value) override
	{
		Note("OnQueryCvarValueFinished " + std::to_string(cookie) + " " + Str(p) + " " + std::to_string(status) +
			" " + name + " " + value);
	}
};

void *kFactoryA = reinterpret_cast<void *>(0x1000);
void *kFactoryB = reinterpret_cast<void *>(0x2000);

TEST(RawSlots, ServerPluginCallbacksSlots0To17)
{
	RecordingPlugin plugin;
	void *p = static_cast<IServerPluginCallbacks *>(&plugin);
	g_Trace.clear();
	EXPECT_TRUE((Call<bool>(p, 0, reinterpret_cast<CreateInterfaceFn>(kFactoryA),
		reinterpret_cast<CreateInterfaceFn>(kFactoryB))));
	Call<void>(p, 1);
	Call<void>(p, 2);
	Call<void>(p, 3);
	EXPECT_STREQ(Call<const char *>(p, 4), "described");
	Call<void>(p, 5, "de_dust");
	Call<void>(p, 6, kEdict, 7, 16);
	Call<void>(p, 7, true);
	Call<void>(p, 8);
	Call<void>(p, 9, kEdict);
	Call<void>(p, 10, kEdict);
	Call<void>(p, 11, kEdict, "player");
	Call<void>(p, 12, -1);
	Call<void>(p, 13, kEdict);
	bool allow = true;
	char reject[8] = "no";
	EXPECT_EQ((Call<int>(p, 14, &allow, kEdict, "n", "1.2.3.4:5", reject, 8)), PLUGIN_STOP);
	EXPECT_EQ(Call<int>(p, 15, kEdict), PLUGIN_OVERRIDE);
	EXPECT_EQ((Call<int>(p, 16, "user", "STEAM_0")), PLUGIN_STOP);
	Call<void>(p, 17, 9, kEdict, eQueryCvarValueStatus_CvarProtected, "name", "value");

	const std::string e = Str(kEdict);
	const std::vector<std::string> expected = {"Load " + Str(kFactoryA) + " " + Str(kFactoryB), "Unload", "Pause",
		"UnPause", "LevelInit de_dust", "ServerActivate " + e + " 7 16", "GameFrame 1", "LevelShutdown",
		"ClientActive " + e, "ClientDisconnect " + e, "ClientPutInServer " + e + " player", "SetCommandClient -1",
		"ClientSettingsChanged " + e, "ClientConnect 1 " + e + " n 1.2.3.4:5 no 8", "ClientCommand " + e,
		"NetworkIDValidated user STEAM_0", "OnQueryCvarValueFinished 9 " + e + " 3 name value"};
	EXPECT_EQ(g_Trace, expected);
}

class RecordingListener : public IGameEventListener
{
public:
	void SDK_THISCALL FireGameEvent(KeyValues *event) override { Note("FireGameEvent " + Str(event)); }
};

TEST(RawSlots, GameEventListenerHasOneDestructorSlotThenEvent)
{
	RecordingListener listener;
	g_Trace.clear();
	Call<void>(static_cast<IGameEventListener *>(&listener), VtableIndex(1, 0), kEdict);
	EXPECT_EQ(g_Trace, std::vector<std::string>{"FireGameEvent " + Str(kEdict)});
}

class RecordingSmmPlugin : public ISmmPlugin
{
public:
	int SDK_THISCALL GetApiVersion() override { return PLAPI_VERSION; }
	bool SDK_THISCALL Load(PluginId id, ISmmAPI *ismm, char *error, size_t maxlength, bool late) override
	{
		Note("Load " + std::to_string(id) + " " + Str(ismm) + " " + Str(error) + " " + std::to_string(maxlength) +
			" " + std::to_string(late));
		return true;
	}
	bool SDK_THISCALL QueryRunning(char *, size_t maxlength) override
	{
		Note("QueryRunning " + std::to_string(maxlength));
		return true;
	}
	bool SDK_THISCALL Unload(char *, size_t maxlength) override
	{
		Note("Unload " + std::to_string(maxlength));
		return true;
	}
	bool SDK_THISCALL Pause(char *, size_t maxlength) override
	{
		Note("Pause " + std::to_string(maxlength));
		return true;
	}
	bool SDK_THISCALL Unpause(char *, size_t maxlength) override
	{
		Note("Unpause " + std::to_string(maxlength));
		return false;
	}
	const char *SDK_THISCALL GetAuthor() override { return "author"; }
	const char *SDK_THISCALL GetName() override { return "name"; }
	const char *SDK_THISCALL GetDescription() override { return "description"; }
	const char *SDK_THISCALL GetURL() override { return "url"; }
	const char *SDK_THISCALL GetLicense() override { return "license"; }
	const char *SDK_THISCALL GetVersion() override { return "version"; }
	const char *SDK_THISCALL GetDate() override { return "date"; }
	const char *SDK_THISCALL GetLogTag() override { return "logtag"; }
	void SDK_THISCALL AllPluginsLoaded() override { Note("AllPluginsLoaded"); }
};

TEST(RawSlots, SmmPluginSlots0To15AroundOneDestructorSlot)
{
	RecordingSmmPlugin plugin;
	void *p = static_cast<ISmmPlugin *>(&plugin);
	constexpr int kDestructor = 1;
	g_Trace.clear();
	char error[16];
	EXPECT_EQ(Call<int>(p, VtableIndex(0, kDestructor)), 10);
	EXPECT_TRUE((Call<bool, PluginId, void *, char *, size_t, bool>(p, VtableIndex(2, kDestructor), 4, kFactoryA,
		error, sizeof(error), true)));
	EXPECT_TRUE((Call<bool, char *, size_t>(p, VtableIndex(3, kDestructor), error, 16)));
	EXPECT_TRUE((Call<bool, char *, size_t>(p, VtableIndex(4, kDestructor), error, 17)));
	EXPECT_TRUE((Call<bool, char *, size_t>(p, VtableIndex(5, kDestructor), error, 18)));
	EXPECT_FALSE((Call<bool, char *, size_t>(p, VtableIndex(6, kDestructor), error, 19)));
	const char *texts[] = {"author", "name", "description", "url", "license", "version", "date", "logtag"};
	for (int slot = 7; slot <= 14; ++slot)
		EXPECT_STREQ(Call<const char *>(p, VtableIndex(slot, kDestructor)), texts[slot - 7]) << "slot " << slot;
	Call<void>(p, VtableIndex(15, kDestructor));
	const std::vector<std::string> expected = {"Load 4 " + Str(kFactoryA) + " " + Str(error) + " 16 1",
		"QueryRunning 16", "Unload 17", "Pause 18", "Unpause 19", "AllPluginsLoaded"};
	EXPECT_EQ(g_Trace, expected);
}

class RecordingSmmApi : public ISmmAPI
{
public:
	bool SDK_THISCALL RegisterConCmdBase(ISmmPlugin *plugin, ConCommandBase *pCommand) override
	{
		Note("Register " + Str(plugin) + " " + Str(pCommand));
		return false;
	}
	void SDK_THISCALL UnregisterConCmdBase(ISmmPlugin *plugin, ConCommandBase *pCommand) override
	{
		Note("Unregister " + Str(plugin) + " " + Str(pCommand));
	}
	void SDK_THISCALL ConPrint(const char *pText) override { Note(std::string("ConPrint ") + pText); }
	void ConPrintf(const char *pFormat, ...) override
	{
		char text[128];
		va_list args;
		va_start(args, pFormat);
		std::vsnprintf(text, sizeof(text), pFormat, args);
		va_end(args);
		Note(std::string("ConPrintf ") + text);
	}
};

TEST(RawSlots, SmmApiSlots9To12)
{
	RecordingSmmApi api;
	void *p = static_cast<ISmmAPI *>(&api);
	g_Trace.clear();
	EXPECT_FALSE((Call<bool>(p, 9, kFactoryA, kFactoryB)));
	Call<void>(p, 10, kFactoryB, kFactoryA);
	Call<void>(p, 11, "plain\n");
	CallVariadic<void>(p, 12, " %d.%d.%d.%d\t|\t%d\n", 10, 0, 0, 1, -5);
	const std::vector<std::string> expected = {"Register " + Str(kFactoryA) + " " + Str(kFactoryB),
		"Unregister " + Str(kFactoryB) + " " + Str(kFactoryA), "ConPrint plain\n", "ConPrintf  10.0.0.1\t|\t-5\n"};
	EXPECT_EQ(g_Trace, expected);
}

class RecordingEngineServer : public IVEngineServer
{
public:
	bool SDK_THISCALL IsDedicatedServer() override { return true; }
	void SDK_THISCALL GetGameDir(char *pGetDir, int maxlength) override
	{
		std::snprintf(pGetDir, static_cast<size_t>(maxlength), "%s", "C:/srv/mod");
	}
};

TEST(RawSlots, EngineServerSlots2And54)
{
	RecordingEngineServer engine;
	void *p = static_cast<IVEngineServer *>(&engine);
	EXPECT_TRUE(Call<bool>(p, 2));
	char dir[256] = {};
	Call<void>(p, 54, dir, 256);
	EXPECT_STREQ(dir, "C:/srv/mod");
}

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
	void *p = static_cast<ICvar *>(&cvar);
#if defined(PLATFORM_WINDOWS)
	constexpr int kFindVarConst = 7, kFindVar = 8;
#else
	constexpr int kFindVar = 7, kFindVarConst = 8;
#endif
	g_Trace.clear();
	EXPECT_TRUE(Call<bool>(p, 0, kFactoryA));
	Call<void>(p, 1);
	EXPECT_EQ(Call<void *>(p, 2, "VEngineCvar003"), p);
	EXPECT_EQ(Call<int>(p, 3), INIT_OK);
	Call<void>(p, 4);
	Call<void>(p, 5, static_cast<ConCommandBase *>(&var));
	EXPECT_STREQ(Call<const char *>(p, 6, "name"), "line");
	EXPECT_EQ(Call<void *>(p, kFindVar, "a"), nullptr);
	EXPECT_EQ(Call<void *>(p, kFindVarConst, "b"), nullptr);
	EXPECT_EQ(Call<void *>(p, 9), nullptr);
	Call<void>(p, 10, 4);
	Call<void>(p, 11, kFactoryB);
	Call<void>(p, 12, &var, "old");
	const std::vector<std::string> expected = {"Connect " + Str(kFactoryA), "Disconnect", "QueryInterface VEngineCvar003",
		"Init", "Shutdown", "Register raw_slot_var", "GetCommandLineValue name", "FindVar a", "FindVar const b",
		"GetCommands", "UnlinkVariables 4", "InstallGlobalChangeCallback " + Str(kFactoryB), "Changed raw_slot_var old"};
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
	EXPECT_TRUE((Call<bool>(static_cast<IConCommandBaseAccessor *>(&accessor), 0, static_cast<ConCommandBase *>(&var))));
	EXPECT_EQ(g_Trace, std::vector<std::string>{"Accessor raw_slot_item"});
}

TEST(RawSlots, MemAllocSlots0To4)
{
	void *p = g_pMemAlloc;
	const size_t before = Call<size_t>(p, 3);
	const size_t count = Call<size_t>(p, 4);
	void *block = Call<void *>(p, 0, size_t{24});
	ASSERT_NE(block, nullptr);
	block = Call<void *>(p, 1, block, size_t{48});
	ASSERT_NE(block, nullptr);
	EXPECT_EQ(Call<size_t>(p, 3), before + 48);
	Call<void>(p, 2, block);
	EXPECT_EQ(Call<size_t>(p, 3), before);
	EXPECT_EQ(Call<size_t>(p, 4), count + 2);
}
} // namespace
