#include "player_tracking.h"
#include "eiface.h"
#include "game/server/iplayerinfo.h"
#include "module_clock.h"
#include "player_list.h"
#include "server_plugin.h"

IPlayerInfoManager *g_pPlayerInfoManager = nullptr;

namespace
{
unsigned int g_nLastRefreshMs = 0;
bool g_bRefreshDue = true;

int MaxClients()
{
	if (g_pPlayerInfoManager == nullptr)
		return 0;
	const CGlobalVars *pGlobals = g_pPlayerInfoManager->GetGlobalVars();
	return pGlobals != nullptr ? pGlobals->maxClients : 0;
}

void Refresh(int nChangingIndex, const char *pszChangingAddress)
{
	g_PlayerList.Refresh(g_pEngineServer, MaxClients(), nChangingIndex, pszChangingAddress);
	g_nLastRefreshMs = ModuleClockMilliseconds();
	g_bRefreshDue = false;
}

int IndexOf(const edict_t *pEntity)
{
	return g_pEngineServer != nullptr && pEntity != nullptr ? g_pEngineServer->IndexOfEdict(pEntity) : 0;
}
} // namespace

void TrackPlayersAtConnect(edict_t *pEntity, const char *pszAddress)
{
	if (PlayerTrackingWanted())
		Refresh(IndexOf(pEntity), pszAddress);
}

void TrackPlayersAtActive()
{
	if (PlayerTrackingWanted())
		Refresh(0, nullptr);
}

void TrackPlayersAtDisconnect(edict_t *pEntity)
{
	if (PlayerTrackingWanted())
		Refresh(IndexOf(pEntity), nullptr);
}

void TrackPlayersAtFrame()
{
	// Differences of the wrapping clock stay right across its wrap.
	if (PlayerTrackingWanted() &&
		(g_bRefreshDue || ModuleClockMilliseconds() - g_nLastRefreshMs >= PLAYER_REFRESH_INTERVAL_MS))
		Refresh(0, nullptr);
}

void RestartPlayerTracking()
{
	g_PlayerList.Clear();
	g_bRefreshDue = true;
}
