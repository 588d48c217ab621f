#include <new>
#include <stdio.h>
#include <string.h>

#include "console_handlers.h"
#include "count_receive.h"
#include "metamod/ISmmAPI.h"
#include "mirewatch_mm.h"
#include "version.h"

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
	InstallHook();

	// The items are the host's from now on and are never freed here. One that cannot be
	// allocated is left out; the plugin works without it.
	new (std::nothrow)
		ConVar("mire_version", MIREWATCH_VERSION, FCVAR_SPONLY | FCVAR_NOTIFY | FCVAR_REPLICATED, "Mirewatch Version");
	new (std::nothrow) ConCommand("mire_status", PrintStatus, "", FCVAR_NONE);
	// Its default does not run OnEnableChanged: the hook is in place already.
	new (std::nothrow) ConVar(
		"mire_enable", "1", FCVAR_NONE, "   1 = Enable Mirewatch (default), 0 = Disable Mirewatch", OnEnableChanged);

	ConCommandBaseMgr::OneTimeInit(this);
	return true;
}

bool Mirewatch::QueryRunning(char *, size_t)
{
	return true;
}

bool Mirewatch::Unload(char *error, size_t maxlength)
{
	RemoveHook();
	// Removed earlier beneath another hook, CountReceive may hold the slot by now. If it is
	// still in the chain, its code must outlive the host's unload of the library; when
	// nothing can keep the library in memory, the plugin stays loaded, forwarding only.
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

// What Metamod:Source lists about the plugin; its license is the page at its URL.
const char *Mirewatch::GetAuthor()
{
	return MIREWATCH_AUTHOR;
}
const char *Mirewatch::GetName()
{
	return MIREWATCH_NAME;
}
const char *Mirewatch::GetDescription()
{
	return MIREWATCH_DESCRIPTION;
}
const char *Mirewatch::GetURL()
{
	return MIREWATCH_URL;
}
const char *Mirewatch::GetLicense()
{
	return MIREWATCH_URL;
}
const char *Mirewatch::GetVersion()
{
	return MIREWATCH_VERSION;
}
const char *Mirewatch::GetDate()
{
	return MIREWATCH_DATE;
}
const char *Mirewatch::GetLogTag()
{
	return MIREWATCH_LOG_TAG;
}

void Mirewatch::AllPluginsLoaded() {}

bool Mirewatch::RegisterConCommandBase(ConCommandBase *pVar)
{
	// The host's answer changes nothing for the plugin.
	g_pHostApi->RegisterConCmdBase(&g_Mirewatch, pVar);
	return true;
}
