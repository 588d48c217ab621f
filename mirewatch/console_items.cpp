#include <new>
#include <string.h>

#include "attacker_list.h"
#include "console_items.h"
#include "count_receive.h"
#include "eiface.h"
#include "hook_beneath.h"
#include "metamod/ISmmAPI.h"
#include "mirewatch_mm.h"
#include "shield_setting.h"
#include "number_warning.h"
#include "tier1/convar.h"
#include "top_senders.h"
#include "version.h"

namespace
{
// The engine's words for the command under way, reached through the host; null when the host
// offers no engine server.
IVEngineServer *EngineServer()
{
	CreateInterfaceFn pfnFactory = g_pHostApi->engineFactory(true);
	if (pfnFactory == nullptr)
		return nullptr;
	return static_cast<IVEngineServer *>(pfnFactory(INTERFACEVERSION_VENGINESERVER, nullptr));
}

// mire_top's count: the default when the engine cannot give the words typed.
int TopCount()
{
	IVEngineServer *pEngine = EngineServer();
	if (pEngine == nullptr)
		return TOP_SENDERS_DEFAULT;
	const int argumentCount = pEngine->Cmd_Argc() - 1;
	return ReadTopCount(argumentCount, argumentCount >= 1 ? pEngine->Cmd_Argv(1) : nullptr);
}

// mire_top: the list's size, the count rates and the senders with the highest counts, in at
// most TOP_SENDERS_MAX + 3 lines whatever the list holds. One pass over the list.
void PrintTop()
{
	const int wanted = TopCount();
	char line[RATE_LINE_SIZE];
	if (wanted == 0)
	{
		FormatTopUsage("mire_top", line, sizeof(line));
		g_pHostApi->ConPrint(line);
		return;
	}
	TickCountRate();
	const size_t count = g_AttackerList.Count();
	g_pHostApi->ConPrintf("Senders recorded: %u (at most %u)\n", static_cast<unsigned int>(count),
		static_cast<unsigned int>(MAX_ATTACKERS));
	FormatRateLine(g_CountRate, "Empty datagrams counted", line);
	g_pHostApi->ConPrint(line);
	CTopSenders top(wanted);
	for (size_t i = 0; i < count; ++i)
		top.Offer(i, g_AttackerList.Get(i).packets);
	top.Sort();
	g_pHostApi->ConPrintf("Top %d by count:\n", top.Count());
	for (int rank = 0; rank < top.Count(); ++rank)
	{
		const CTopSenders::Entry &entry = top.At(rank);
		const AttackerRecord &record = g_AttackerList.Get(entry.position);
		g_pHostApi->ConPrintf("%3d. %d.%d.%d.%d\t%d\n", rank + 1, record.Octet(1), record.Octet(2), record.Octet(3),
			record.Octet(4), entry.count);
	}
}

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
	// Each item added later is made first, so that the host is handed it last: the three
	// others keep the order in which it has always had them.
	new (std::nothrow) ConCommand("mire_top", PrintTop,
		"Prints the number of recorded senders, the empty-datagram rates and the top senders by count: mire_top "
		"[COUNT], COUNT 1 to 100, 10 when left out",
		FCVAR_NONE);
	new (std::nothrow) ConVar("mire_kernel", "0", FCVAR_NONE,
		"   1 = Drop empty datagrams in the system's kernel, a sample still counted (Linux only), 0 = Count them all "
		"(default)",
		OnKernelChanged);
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
	// Out of the slot, the counter settles nothing more: its own programs come off now.
	g_KernelShield.Release();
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
	PrintKernelShieldStatus();
}
