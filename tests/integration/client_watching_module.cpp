// A server plugin that prints every client call the engine makes, with what the engine
// answers about that client at that moment: its net channel's address (GetPlayerNetInfo) and
// the server's maxClients (GetGlobalVars). It refuses a client named "refused".
#include <cstring>

#include "eiface.h"
#include "inetchannelinfo.h"
#include "game/server/iplayerinfo.h"
#include "iserverplugin.h"
#include "tier0/dbg.h"

namespace
{
IVEngineServer *s_pEngine = nullptr;
IPlayerInfoManager *s_pPlayerInfo = nullptr;

const char *AddressOf(int index)
{
	const INetChannelInfo *pChannel = s_pEngine->GetPlayerNetInfo(index);
	return pChannel != nullptr ? pChannel->GetAddress() : "(no channel)";
}

void Tell(const char *pCall, const edict_t *pEntity)
{
	const int index = s_pEngine->IndexOfEdict(pEntity);
	Msg("watch: %s %d: %s of %d\n", pCall, index, AddressOf(index), s_pPlayerInfo->GetGlobalVars()->maxClients);
}

class ClientWatchingPlugin : public IServerPluginCallbacks
{
public:
	bool SDK_THISCALL Load(CreateInterfaceFn interfaceFactory, CreateInterfaceFn gameServerFactory) override
	{
		s_pEngine = static_cast<IVEngineServer *>(interfaceFactory(INTERFACEVERSION_VENGINESERVER, nullptr));
		s_pPlayerInfo =
			static_cast<IPlayerInfoManager *>(gameServerFactory(INTERFACEVERSION_PLAYERINFOMANAGER, nullptr));
		return s_pEngine != nullptr && s_pPlayerInfo != nullptr;
	}
	void SDK_THISCALL Unload() override {}
	void SDK_THISCALL Pause() override {}
	void SDK_THISCALL UnPause() override {}
	const char *SDK_THISCALL GetPluginDescription() override { return "Watches clients"; }
	void SDK_THISCALL LevelInit(const char *) override {}
	void SDK_THISCALL ServerActivate(edict_t *, int, int) override {}
	void SDK_THISCALL GameFrame(bool) override {}
	void SDK_THISCALL LevelShutdown() override {}
	void SDK_THISCALL ClientActive(edict_t *pEntity) override { Tell("ClientActive", pEntity); }
	void SDK_THISCALL ClientDisconnect(edict_t *pEntity) override { Tell("ClientDisconnect", pEntity); }
	void SDK_THISCALL ClientPutInServer(edict_t *pEntity, const char *pName) override
	{
		Msg("watch: ClientPutInServer \"%s\"\n", pName);
		Tell("ClientPutInServer", pEntity);
	}
	void SDK_THISCALL SetCommandClient(int) override {}
	void SDK_THISCALL ClientSettingsChanged(edict_t *) override {}
	PLUGIN_RESULT SDK_THISCALL ClientConnect(bool *bAllowConnect, edict_t *pEntity, const char *pszName,
		const char *pszAddress, char *reject, int maxrejectlen) override
	{
		Msg("watch: ClientConnect \"%s\" %s\n", pszName, pszAddress);
		Tell("ClientConnect", pEntity);
		if (std::strcmp(pszName, "refused") != 0)
			return PLUGIN_CONTINUE;
		*bAllowConnect = false;
		std::strncpy(reject, "not on the list", static_cast<size_t>(maxrejectlen) - 1);
		return PLUGIN_STOP;
	}
	PLUGIN_RESULT SDK_THISCALL ClientCommand(edict_t *) override { return PLUGIN_CONTINUE; }
	PLUGIN_RESULT SDK_THISCALL NetworkIDValidated(const char *, const char *) override { return PLUGIN_CONTINUE; }
	void SDK_THISCALL OnQueryCvarValueFinished(
		QueryCvarCookie_t, edict_t *, EQueryCvarValueStatus, const char *, const char *) override
	{
	}
};

ClientWatchingPlugin s_plugin;
} // namespace

DLL_EXPORT void *CreateInterface(const char *pName, int *pReturnCode)
{
	const bool known = pName != nullptr && std::strcmp(pName, INTERFACEVERSION_ISERVERPLUGINCALLBACKS) == 0;
	if (pReturnCode != nullptr)
		*pReturnCode = known ? IFACE_OK : IFACE_FAILED;
	return known ? static_cast<IServerPluginCallbacks *>(&s_plugin) : nullptr;
}
