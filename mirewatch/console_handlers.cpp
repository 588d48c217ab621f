/*
 * Acts on changes to mire_enable and prints the sender table for mire_status, reading
 * g_AttackerList by index and writing through g_pHostApi, which must be set beforehand.
 */
#include <string.h>

#include "attacker_list.h"
#include "console_handlers.h"
#include "count_receive.h"
#include "metamod/ISmmAPI.h"
#include "mirewatch_mm.h"
#include "tier1/convar.h"

void OnEnableChanged(ConVar *var, const char *pOldString)
{
	// Compares text, so another spelling of the same number gets past; InstallHook and RemoveHook
	// then print nothing if already in that state.
	if (strcmp(var->GetString(), pOldString) == 0)
		return;
	if (var->GetInt() == 1)
		InstallHook();
	else
		RemoveHook();
}

void PrintStatus()
{
	PrintHookState();
	g_pHostApi->ConPrint(" Attacker IP\t|\tPacket\n--------------------------------\n");
	for (size_t i = 0; i < g_AttackerList.Count(); ++i)
	{
		const AttackerRecord &record = g_AttackerList.Get(i);
		g_pHostApi->ConPrintf(" %d.%d.%d.%d\t|\t%d\n", record.octet1, record.octet2, record.octet3, record.octet4,
			record.packets);
	}
	g_pHostApi->ConPrint("--------------------------------\n");
}
