#include "kernel_filter.h"
#include "tier0/dbg.h"

// Windows offers a process no filter on its own sockets: the state never leaves "settled"
// and nothing is ever attached.
int g_nKernelFilterSettledSocket = -1;
bool g_bKernelFilterAttached = false;

namespace
{
bool g_bToldNoKernelFilter = false;
} // namespace

void KernelSettingChanged(ConVar *pVar, const char *)
{
	if (g_bToldNoKernelFilter || pVar->GetInt() == 0)
		return;
	g_bToldNoKernelFilter = true;
	Msg("qln_kernel: this system offers no kernel filter; empty datagrams are filtered in the plugin.\n");
}

void FollowKernelSetting(int s)
{
	g_nKernelFilterSettledSocket = s;
}

void CheckKernelFilterOnEmpty(int) {}

void DetachKernelFilters() {}

bool CarriesKernelFilter(int)
{
	return false;
}

void PrintKernelFilterStatus() {}
