// Keeps g_PlayerList (player_list.h) in step with the server while qln_players wants it: at
// each client's connect, activation and disconnect, and at least every
// PLAYER_REFRESH_INTERVAL_MS from the frame, for what the engine does without telling the
// plugins (a client timing out, a channel opened late). While qln_players is 0, or where the
// system has no kernel filter for the list to serve, each of these does nothing at all.
#ifndef QUENCHLINE_PLAYER_TRACKING_H
#define QUENCHLINE_PLAYER_TRACKING_H

#include "edict.h"
#include "tier1/convar.h"

class IPlayerInfoManager;

const unsigned int PLAYER_REFRESH_INTERVAL_MS = 1000;

// "PlayerInfoManager002", from the game factory at load; null when the game offers none, and
// then no client slot can be read.
extern IPlayerInfoManager *g_pPlayerInfoManager;

void TrackPlayersAtConnect(edict_t *pEntity, const char *pszAddress);
void TrackPlayersAtActive();
void TrackPlayersAtDisconnect(edict_t *pEntity);
void TrackPlayersAtFrame();
// Forgets the players and makes the next frame read them afresh (at load).
void RestartPlayerTracking();

// Whether the list is kept: qln_players is not 0 and the system has a kernel filter.
bool PlayerTrackingWanted();
// qln_players' change callback: where the list is kept, it is read at the next frame after
// the switch goes on and forgotten when it goes off; on Windows, the first time it goes on,
// it says that attack mode needs the kernel filter.
void PlayersSettingChanged(ConVar *pVar, const char *pOldText);

#endif // QUENCHLINE_PLAYER_TRACKING_H
