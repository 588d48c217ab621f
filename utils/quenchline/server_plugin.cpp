#include "attack_mode.h"
#include "attacker_log.h"
#include "console_registration.h"
#include "eiface.h"
#include "engine/IEngineTrace.h"
#include "filter_receive.h"
#include "game/server/iplayerinfo.h"
#include "icvar.h"
#include "library_pin.h"
#include "mathlib/mathlib.h"
#include "offender_registry.h"
#include "player_tracking.h"
#include "server_plugin.h"
#include "shield_setting.h"
#include "swallow_rate.h"
#include "tier0/dbg.h"
#include "tier1/tier1.h"
#include "tier1/tier2.h"
#include "version.h"
#include "vstdlib/random.h"

CEmptyServerPlugin g_ServerPlugin;
IVEngineServer *g_pEngineServer = nullptr;

EXPOSE_SINGLE_INTERFACE_GLOBALVAR(
	CEmptyServerPlugin, IServerPluginCallbacks, INTERFACEVERSION_ISERVERPLUGINCALLBACKS, g_ServerPlugin)

DLL_EXPORT void *CreateInterface(const char *pName, int *pReturnCode)
{
	return InterfaceReg::CreateInterfaceFromRegistry(pName, pReturnCode);
}

bool CEmptyServerPlugin::Load(CreateInterfaceFn interfaceFactory, CreateInterfaceFn gameServerFactory)
{
	ConnectTier1Libraries(&interfaceFactory, 1);
	ConnectTier2Libraries(&interfaceFactory, 1);

	g_pPlayerInfoManager =
		static_cast<IPlayerInfoManager *>(gameServerFactory(INTERFACEVERSION_PLAYERINFOMANAGER, nullptr));
	if (g_pPlayerInfoManager == nullptr)
		Warning("Unable to load playerinfomanager, ignoring\n");

	// All four are asked for before any answer is looked at.
	g_pEngineServer = static_cast<IVEngineServer *>(interfaceFactory(INTERFACEVERSION_VENGINESERVER, nullptr));
	void *pHelpers = interfaceFactory(INTERFACEVERSION_ISERVERPLUGINHELPERS, nullptr);
	void *pEngineTrace = interfaceFactory(INTERFACEVERSION_ENGINETRACE_SERVER, nullptr);
	void *pRandom = interfaceFactory(VENGINE_SERVER_RANDOM_INTERFACE_VERSION, nullptr);
	if (g_pEngineServer == nullptr || pHelpers == nullptr || pEngineTrace == nullptr || pRandom == nullptr)
		return false;

	ICvar *pCvar = static_cast<ICvar *>(interfaceFactory(VENGINE_CVAR_INTERFACE_VERSION_003, nullptr));
	if (pCvar == nullptr)
		pCvar = static_cast<ICvar *>(interfaceFactory(VENGINE_CVAR_INTERFACE_VERSION_004, nullptr));
	if (pCvar == nullptr)
		return false;
	g_pCVar = pCvar;

	MathLib_Init(2.2f, 2.2f, 0.0f, 2, true, true, true, true);
	RegisterConsoleItems(interfaceFactory);
	g_OffenderRegistry.Clear();
	RestartPlayerTracking();
	RestartAttackMode();
	ForgetDroppedLines();
	// The rates start here, so that what the first receive loop swallows counts in them.
	TickSwallowRate();
	// Last: the engine may call the filter as soon as it is in the slot. Every status leaves
	// the filter in the receive path (receive_chain_link.h).
	static_cast<void>(g_FilterLink.Enable());
	return true;
}

void CEmptyServerPlugin::Unload()
{
	// No shield program of the module's may outlive it on a socket.
	g_KernelShield.Release();
	RestartAttackMode();
	// Every outcome lets the library go: unkept, the slot goes back, hooks above and all (receive_chain_link.h).
	static_cast<void>(g_FilterLink.PrepareUnload(QUENCHLINE_NAME, UNKEPT_LIBRARY_TAKES_SLOT_BACK));
	// A pinned library outlives every unload, while the host drops its items each time.
	if (IsOwnLibraryPinned())
		NoteConsoleItemsDropped();
	DisconnectTier2Libraries();
	DisconnectTier1Libraries();
}

void CEmptyServerPlugin::GameFrame(bool)
{
	g_FilterLink.NoteFrame();
	if (g_KernelShield.TracksSockets() && g_FilterLink.IsKnownOutOfReceivePath())
		g_KernelShield.Release();
	TrackPlayersAtFrame();
	RunAttackModeAtFrame();
}

void CEmptyServerPlugin::ClientActive(edict_t *)
{
	TrackPlayersAtActive();
}

void CEmptyServerPlugin::ClientDisconnect(edict_t *pEntity)
{
	TrackPlayersAtDisconnect(pEntity);
}

PLUGIN_RESULT CEmptyServerPlugin::ClientConnect(
	bool *, edict_t *pEntity, const char *, const char *pszAddress, char *, int)
{
	TrackPlayersAtConnect(pEntity, pszAddress);
	return PLUGIN_CONTINUE;
}

const char *CEmptyServerPlugin::GetPluginDescription()
{
	return QUENCHLINE_NAME ", " QUENCHLINE_URL;
}
