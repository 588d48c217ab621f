#include <stdio.h>
#include <string.h>

#include "console_items.h"
#include "count_receive.h"
#include "metamod/ISmmAPI.h"
#include "mirewatch_mm.h"

Mirewatch g_Mirewatch;
ISmmAPI *g_pHostApi = nullptr;

DLL_EXPORT void *CreateInterface(const char *pName, int *)
{
	if (pName != nullptr && strcmp(pName, PLAPI_NAME) == 0)
		return static_cast<ISmmPlugin *>(&g_Mirewatch);
	return nullptr;
}

int Mirewatch::GetApiVersion()
{
	return PLAPI_VERSION;
}

bool Mirewatch::Load(PluginId, ISmmAPI *ismm, char *, size_t, bool)
{
	g_pHostApi = ismm;
	// The rates start here, so that what the first receive loop counts is in them.
	TickCountRate();
	InstallHook();
	CreateConsoleItems();
	ConCommandBaseMgr::OneTimeInit(this);
	return true;
}

bool Mirewatch::QueryRunning(char *, size_t)
{
	return true;
}

bool Mirewatch::Unload(char *error, size_t maxlength)
{
	// Takes the shield programs the module attached off its sockets too: none may outlive it.
	RemoveHook();
	// Unkept beneath another hook, the plugin stays loaded, forwarding only (receive_chain_link.h).
	if (g_HookLink.PrepareUnload(MIREWATCH_NAME, UNKEPT_LIBRARY_STAYS_LOADED) == RECEIVE_CHAIN_STAYS_LOADED)
	{
		if (error != nullptr && maxlength > 0)
			snprintf(error, maxlength, "another receive hook above it still calls it");
		return false;
	}
	ClearAttackers();
	return true;
}

bool Mirewatch::Pause(char *, size_t)
{
	return true;
}

bool Mirewatch::Unpause(char *, size_t)
{
	return true;
}

void Mirewatch::AllPluginsLoaded() {}

bool Mirewatch::RegisterConCommandBase(ConCommandBase *pVar)
{
	// The host's answer changes nothing for the plugin.
	g_pHostApi->RegisterConCmdBase(&g_Mirewatch, pVar);
	return true;
}
