#include "console_items.h"
#include "player_tracking.h"

bool PlayerTrackingWanted()
{
	return qln_players.GetInt() != 0;
}

void PlayersSettingChanged(ConVar *, const char *)
{
	// Off: nothing of the players is kept. On: read at the next frame, where the engine's
	// slots are settled.
	RestartPlayerTracking();
}
