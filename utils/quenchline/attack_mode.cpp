#include "attack_mode.h"
#include "attack_detector.h"
#include "console_items.h"
#include "filter_receive.h"
#include "module_clock.h"
#include "platform_sockets.h"
#include "player_list.h"
#include "receive_slot.h"
#include "player_tracking.h"
#include "shield_setting.h"
#include "tier0/dbg.h"

namespace
{
AttackDetector g_AttackDetector;
// Datagrams from no player that reached the receive path since the last frame's feed.
unsigned int g_nFromNoPlayer = 0;
// Whether the decision is being fed, and when it was fed last.
bool g_bFeeding = false;
unsigned int g_nLastFeedMs = 0;

bool IsPlayerSender(const struct sockaddr *from)
{
	if (from == nullptr || from->sa_family != AF_INET)
		return false;
	// Both in network order, read byte by byte: no byte-order function to import.
	const unsigned char *pAddress = SenderAddressBytes(from);
	const unsigned char *pPort =
		reinterpret_cast<const unsigned char *>(&reinterpret_cast<const struct sockaddr_in *>(from)->sin_port);
	const unsigned int address = static_cast<unsigned int>(pAddress[0]) << 24 |
		static_cast<unsigned int>(pAddress[1]) << 16 | static_cast<unsigned int>(pAddress[2]) << 8 | pAddress[3];
	const unsigned short port = static_cast<unsigned short>(pPort[0] << 8 | pPort[1]);
	return g_PlayerList.Contains(address, port);
}

bool AttackModeWanted()
{
	return PlayerTrackingWanted() && KernelShieldCanAct();
}

void SayAttackModeOff()
{
	Msg("Quenchline: attack mode off; every datagram is treated alike again.\n");
}
} // namespace

bool NoteDatagramFromNoPlayer(const struct sockaddr *from, int result)
{
	if (IsPlayerSender(from))
		return false;
	++g_nFromNoPlayer;
	if (result > 0)
		g_KernelShield.CountOther();
	return true;
}

void RunAttackModeAtFrame()
{
	if (!AttackModeWanted())
	{
		if (g_AttackDetector.State() == ATTACK_ON)
			SayAttackModeOff();
		if (g_bFeeding)
			RestartAttackMode();
		return;
	}
	g_KernelShield.SetPlayers(&g_PlayerList.At(0), g_PlayerList.Count(), g_PlayerList.Generation());
	const unsigned int now = ModuleClockMilliseconds();
	if (!g_bFeeding)
	{
		// The first frame only starts the measure: what came before it is not the decision's.
		static_cast<void>(g_KernelShield.TakeDropRise());
		g_nFromNoPlayer = 0;
		g_nLastFeedMs = now;
		g_bFeeding = true;
		return;
	}
	AttackSample sample;
	sample.elapsedMs = now - g_nLastFeedMs;
	sample.socketDrops = g_KernelShield.TakeDropRise();
	sample.emptySampling = g_KernelShield.HighestSample();
	sample.nonPlayerDatagrams = g_nFromNoPlayer;
	g_nFromNoPlayer = 0;
	g_nLastFeedMs = now;
	switch (g_AttackDetector.Feed(sample))
	{
	case ATTACK_STARTED:
		g_KernelShield.SetAttackMode(true, g_AttackDetector.TriggerReachedRate());
		Msg("Quenchline: attack mode on, at %u datagrams a second from no player; players' datagrams pass whole, "
			"the rest at most %u a second.\n",
			g_AttackDetector.TriggerRate(), SHIELD_OTHER_BUDGET_PER_SECOND);
		break;
	case ATTACK_ENDED:
		g_KernelShield.SetAttackMode(false, 0);
		SayAttackModeOff();
		break;
	case ATTACK_UNCHANGED:
		break;
	}
}

void RestartAttackMode()
{
	g_AttackDetector.Reset();
	g_KernelShield.SetAttackMode(false, 0);
	g_nFromNoPlayer = 0;
	g_bFeeding = false;
}

void PrintAttackModeStatus()
{
	if (!AttackModeWanted())
	{
		Msg("Attack mode off: it needs qln_enable on, and the filter in the receive path.\n");
		return;
	}
	if (g_AttackDetector.State() == ATTACK_ON)
		Msg("Attack mode on, since %u datagrams a second came from no player; %d players connected from an address.\n",
			g_AttackDetector.TriggerRate(), g_PlayerList.Count());
	else
		Msg("Attack mode off; %d players connected from an address.\n", g_PlayerList.Count());
	g_KernelShield.PrintAttackStatus();
}
