#include <new>
#include <string.h>

#include "attacker_list.h"
#include "console_items.h"
#include "count_receive.h"
#include "hook_beneath.h"
#include "metamod/ISmmAPI.h"
#include "mirewatch_mm.h"
#include "number_warning.h"
#include "tier1/convar.h"
#include "version.h"

namespace
{
// Only while another module's hook sits beneath the counter: with the counter alone, the
// status is as it has always been.
void PrintHookBeneath()
{
	char line[HOOK_BENEATH_LINE_SIZE];
	if (g_HookLink.IsInChain() && !g_HookLink.IsKnownOutOfReceivePath() && HookBeneathLine(g_pfnSavedReceive, line))
		g_pHostApi->ConPrint(line);
}
} // namespace

void CreateConsoleItems()
{
	new (std::nothrow)
		ConVar("mire_version", MIREWATCH_VERSION, FCVAR_SPONLY | FCVAR_NOTIFY | FCVAR_REPLICATED, "Mirewatch Version");
	new (std::nothrow) ConCommand("mire_status", PrintStatus, "", FCVAR_NONE);
	// Its default does not run OnEnableChanged: the hook is in place already.
	new (std::nothrow) ConVar(
		"mire_enable", "1", FCVAR_NONE, "   1 = Enable Mirewatch (default), 0 = Disable Mirewatch", OnEnableChanged);
}

void InstallHook()
{
	if (g_HookLink.Enable() != RECEIVE_CHAIN_ALREADY_ENABLED)
		PrintHookState();
}

void RemoveHook()
{
	if (g_HookLink.Disable() != RECEIVE_CHAIN_ALREADY_DISABLED)
		PrintHookState();
}

void PrintHookState()
{
	g_pHostApi->ConPrint(g_bHookInstalled ? "[-] Mirewatch - Enable\n" : "[-] Mirewatch - Disable\n");
}

void OnEnableChanged(ConVar *var, const char *pOldString)
{
	if (strcmp(var->GetString(), pOldString) == 0)
		return;
	WarnUnlessNumber(var, pOldString);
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
		g_pHostApi->ConPrintf(" %d.%d.%d.%d\t|\t%d\n", record.Octet(1), record.Octet(2), record.Octet(3),
			record.Octet(4), record.packets);
	}
	g_pHostApi->ConPrint("--------------------------------\n");
	if (g_AttackerList.IsFull() || g_AttackerList.Unrecorded() != 0)
		g_pHostApi->ConPrintf(" %d packets from senders not recorded (the list records at most %d senders)\n",
			g_AttackerList.Unrecorded(), int(MAX_ATTACKERS));
	if (g_HookLink.IsKnownOutOfReceivePath())
		g_pHostApi->ConPrint("Not in the receive path: another module wrote over the counter; mire_enable 0 and then 1 "
							 "put it back.\n");
	PrintHookBeneath();
}
