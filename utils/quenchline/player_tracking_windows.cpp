#include "player_tracking.h"
#include "tier0/dbg.h"

namespace
{
bool g_bToldNoKernelFilter = false;
} // namespace

// Without a kernel filter the list would serve nothing: it is never read.
bool PlayerTrackingWanted()
{
	return false;
}

void PlayersSettingChanged(ConVar *pVar, const char *)
{
	if (g_bToldNoKernelFilter || pVar->GetInt() == 0)
		return;
	g_bToldNoKernelFilter = true;
	Msg("qln_players: attack mode needs the kernel filter, which this system does not offer; nothing changes.\n");
}
