// The plugin object the engine drives through "ISERVERPLUGINCALLBACKS002".
#ifndef QUENCHLINE_SERVER_PLUGIN_H
#define QUENCHLINE_SERVER_PLUGIN_H

#include "igameevents.h"
#include "iserverplugin.h"

class IVEngineServer;

class CEmptyServerPlugin : public IServerPluginCallbacks, public IGameEventListener
{
public:
	CEmptyServerPlugin() : m_nCommandClient(0) {}

	bool SDK_THISCALL Load(CreateInterfaceFn interfaceFactory, CreateInterfaceFn gameServerFactory) override;
	void SDK_THISCALL Unload() override;
	void SDK_THISCALL Pause() override {}
	void SDK_THISCALL UnPause() override {}
	const char *SDK_THISCALL GetPluginDescription() override;
	void SDK_THISCALL LevelInit(const char *) override {}
	void SDK_THISCALL ServerActivate(edict_t *, int, int) override {}
	// Cut out of the receive path by another module, the filter's receive function is reached
	// no more: each frame looks whether a kernel filter must come off for that.
	void SDK_THISCALL GameFrame(bool) override;
	void SDK_THISCALL LevelShutdown() override {}
	void SDK_THISCALL ClientActive(edict_t *) override {}
	void SDK_THISCALL ClientDisconnect(edict_t *) override {}
	void SDK_THISCALL ClientPutInServer(edict_t *, const char *) override {}
	void SDK_THISCALL SetCommandClient(int index) override { m_nCommandClient = index; }
	void SDK_THISCALL ClientSettingsChanged(edict_t *) override {}
	PLUGIN_RESULT SDK_THISCALL ClientConnect(bool *, edict_t *, const char *, const char *, char *, int) override
	{
		return PLUGIN_CONTINUE;
	}
	PLUGIN_RESULT SDK_THISCALL ClientCommand(edict_t *) override { return PLUGIN_CONTINUE; }
	PLUGIN_RESULT SDK_THISCALL NetworkIDValidated(const char *, const char *) override { return PLUGIN_CONTINUE; }
	void SDK_THISCALL OnQueryCvarValueFinished(
		QueryCvarCookie_t, edict_t *, EQueryCvarValueStatus, const char *, const char *) override
	{
	}

	// Slot 18, right after the engine's eighteen: declared before any other new virtual
	// so that it stays there.
	virtual int SDK_THISCALL GetCommandClient() { return m_nCommandClient; }

	// The plugin subscribes to no event.
	void SDK_THISCALL FireGameEvent(KeyValues *) override {}

private:
	// The client index of the engine's latest set-command-client call; 0 before the first.
	int m_nCommandClient;
};

extern CEmptyServerPlugin g_ServerPlugin;
// "VEngineServer021", set by plugin load and kept after unload.
extern IVEngineServer *g_pEngineServer;

#endif // QUENCHLINE_SERVER_PLUGIN_H
