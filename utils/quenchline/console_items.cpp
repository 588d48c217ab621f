#include "attacker_log.h"
#include "console_items.h"
#include "eiface.h"
#include "filter_receive.h"
#include "hook_beneath.h"
#include "number_warning.h"
#include "offender_registry.h"
#include "player_tracking.h"
#include "platform_sockets.h"
#include "rate_window.h"
#include "server_plugin.h"
#include "shield_setting.h"
#include "swallow_rate.h"
#include "tier0/dbg.h"
#include "top_senders.h"
#include "version.h"

namespace
{
// Only while another module's hook sits beneath the filter: with the filter alone, the
// status is as it has always been.
void PrintHookBeneath()
{
	char line[HOOK_BENEATH_LINE_SIZE];
	if (g_FilterLink.IsInChain() && !g_FilterLink.IsKnownOutOfReceivePath() && HookBeneathLine(g_pfnSavedReceive, line))
		Msg("%s", line);
}

void PrintStatus()
{
	if (!ConsoleAccessAllowed())
		return;
	const bool bEnabled = qln_enable.GetInt() != 0;
	// "diabled" and "Occurences" stay as they are spelt: operators' scripts and tools match
	// these lines as they stand.
	Msg("Plugin %s.\n", bEnabled ? "enabled" : "diabled");
	if (!bEnabled)
		Msg(" - Use qln_enable CVAR to enable.\n");
	Msg("Blocked IPs:\n");
	Msg("   IP Address   | Occurences\n");
	Msg("----------------+-----------\n");
	for (int i = 0; i < g_OffenderRegistry.Count(); ++i)
	{
		const BlockedIp &record = g_OffenderRegistry.At(i);
		struct in_addr address;
		address.s_addr = record.ip;
		Msg("%-16s  %-9i\n", inet_ntoa(address), record.occurrences);
	}
	Msg("\nBlocked %i packets total.\n", g_OffenderRegistry.BlockedPackets());
	if (g_FilterLink.IsKnownOutOfReceivePath())
		Msg("Not in the receive path: another module wrote over the filter; reload the plugin to put it back.\n");
	PrintHookBeneath();
	PrintKernelShieldStatus();
}

void PrintVersion()
{
	if (!ConsoleAccessAllowed())
		return;
	Msg("Version:" QUENCHLINE_VERSION "\n");
}

// qln_kernel's change callback: its text is read by the number rule too.
void KernelChanged(ConVar *pVar, const char *pOldText)
{
	WarnUnlessNumber(pVar, pOldText);
	KernelSettingChanged(pVar, pOldText);
}

// qln_players' change callback, read by the number rule like qln_kernel.
void PlayersChanged(ConVar *pVar, const char *pOldText)
{
	WarnUnlessNumber(pVar, pOldText);
	PlayersSettingChanged(pVar, pOldText);
}

// qln_top: the registry's size, the swallow rates and the senders with the highest counts, in
// at most TOP_SENDERS_MAX + 3 lines whatever the registry holds.
void PrintTop()
{
	if (!ConsoleAccessAllowed())
		return;
	const int argumentCount = g_pEngineServer->Cmd_Argc() - 1;
	const int wanted = ReadTopCount(argumentCount, argumentCount >= 1 ? g_pEngineServer->Cmd_Argv(1) : nullptr);
	char line[RATE_LINE_SIZE];
	if (wanted == 0)
	{
		FormatTopUsage("qln_top", line, sizeof(line));
		Msg("%s", line);
		return;
	}
	TickSwallowRate();
	Msg("Senders recorded: %d (at most %d)\n", g_OffenderRegistry.Count(), MAX_BLOCKED_IPS);
	FormatRateLine(g_SwallowRate, "Empty datagrams swallowed", line);
	Msg("%s", line);
	CTopSenders top(wanted);
	for (int i = 0; i < g_OffenderRegistry.Count(); ++i)
		top.Offer(static_cast<size_t>(i), g_OffenderRegistry.At(i).occurrences);
	top.Sort();
	Msg("Top %d by count:\n", top.Count());
	for (int rank = 0; rank < top.Count(); ++rank)
	{
		const CTopSenders::Entry &entry = top.At(rank);
		struct in_addr address;
		address.s_addr = g_OffenderRegistry.At(static_cast<int>(entry.position)).ip;
		Msg("%3d. %-16s %i\n", rank + 1, inet_ntoa(address), entry.count);
	}
}

void ResetRegistry()
{
	if (!ConsoleAccessAllowed())
		return;
	g_OffenderRegistry.Clear();
	ForgetDroppedLines();
}
} // namespace

// Created in this order, so that the module's list runs from qln_reset back to qln_top.
// Each item added later is created before the ones it follows, so that it ends the list: the
// earlier items keep the places and the order in which the engine has always been handed them.
ConCommand qln_top("qln_top", PrintTop,
	"Prints the number of recorded senders, the empty-datagram rates and the top senders by count: qln_top "
	"[COUNT], COUNT 1 to 100, 10 when left out",
	FCVAR_NONE);
ConVar qln_players("qln_players", "0", FCVAR_NONE,
	"Enables attack mode: during a flood the kernel filter passes every datagram of a connected player (Linux only)",
	PlayersChanged);
ConVar qln_kernel("qln_kernel", "0", FCVAR_NONE,
	"Enables dropping empty datagrams in the system's kernel, a sample still counted (Linux only)", KernelChanged);
ConVar qln_enable("qln_enable", "1", FCVAR_NONE, "Enables the Quenchline plugin", WarnUnlessNumber);
ConVar qln_log("qln_log", "0", FCVAR_NONE, "Enables logging of new attackers to file", WarnUnlessNumber);
ConCommand qln_status("qln_status", PrintStatus,
	"Returns the status of the Quenchline plugin and prints the IP address of any blocked offenders", FCVAR_NONE);
ConCommand qln_version("qln_version", PrintVersion, "prints the version of the Quenchline plugin", FCVAR_NONE);
ConCommand qln_reset("qln_reset", ResetRegistry, "Resets the banned IP list", FCVAR_NONE);

ConCommandBase *const g_pConsoleItems[CONSOLE_ITEM_COUNT] = {
	&qln_reset, &qln_version, &qln_status, &qln_log, &qln_enable, &qln_kernel, &qln_players, &qln_top};

bool ConsoleAccessAllowed()
{
	// Without the engine server nobody can be told apart; this happens only after a failed load.
	if (g_pEngineServer == nullptr)
		return false;
	// n is the engine's client index plus one: 0 (or less) is the server console, 1 the
	// first player's slot, the host of a listen server. Worked out in 64 bits, so that the
	// largest index cannot wrap round to a number that passes.
	const long long n = static_cast<long long>(g_ServerPlugin.GetCommandClient()) + 1;
	const bool bDedicated = g_pEngineServer->IsDedicatedServer();
	if (bDedicated && n > 0)
		return false;
	return n <= 1;
}
