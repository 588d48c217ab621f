#include <string.h>

#include "attack_mode.h"
#include "attacker_log.h"
#include "console_items.h"
#include "filter_receive.h"
#include "offender_registry.h"
#include "platform_sockets.h"
#include "player_tracking.h"
#include "shield_setting.h"
#include "swallow_rate.h"

constinit CReceiveChainLink g_FilterLink(FilterReceive, CheckingReceive<g_FilterLink>);
constinit const ReceiveHook &g_pfnSavedReceive = g_FilterLink.SavedReceive();

namespace
{
// Empty datagrams swallowed since the filter last handed the engine a negative result, which
// ends the engine's receive loop: a payload between them does not end it. While the player
// list is kept, the datagrams with payload from no player it handed the engine count too.
int g_nSwallowedInReceiveLoop = 0;

unsigned int SenderAddress(const struct sockaddr *from)
{
	unsigned int ip;
	memcpy(&ip, SenderAddressBytes(from), SENDER_ADDRESS_SIZE);
	return ip;
}

// The engine's receive loop ends with the negative result the filter hands it: the budget
// starts afresh, the swallowed total is sampled for qln_top, and the shield may retune, once a
// loop. Sampled here rather than each frame, since the engine stops calling a paused plugin's
// GameFrame while the filter goes on swallowing.
// bDrained: nothing waits; false where the budget ends the loop.
void EndReceiveLoop(int s, bool bDrained)
{
	g_nSwallowedInReceiveLoop = 0;
	TickSwallowRate();
	g_KernelShield.EndReceiveLoop(s, bDrained);
}

// weight: what the datagram stands for, N while the kernel shield lets 1 in N through.
void RecordEmptyDatagram(const struct sockaddr *from, unsigned int weight)
{
	// Without a sender record there is nobody to hold it against; it still counts.
	if (from != nullptr)
	{
		const unsigned int ip = SenderAddress(from);
		const int position = g_OffenderRegistry.Find(ip);
		if (position >= 0)
			g_OffenderRegistry.AddOccurrence(position, weight);
		// Only a sender that is really recorded gets its line: one that finds the registry
		// full or cannot be stored is new again at its next datagram, and would be logged
		// each time.
		else if (g_OffenderRegistry.Add(ip, weight) >= 0 && qln_log.GetInt() != 0)
			TellIfDropped(LogNewAttacker(ip));
	}
	g_OffenderRegistry.CountBlockedPacket(weight);
}
} // namespace

int FilterReceive(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen)
{
	if (g_FilterLink.IsTransparent())
	{
		if (g_KernelShield.TracksSockets())
			g_KernelShield.Release();
		return g_FilterLink.ForwardWhileLeaving(s, buf, len, flags, from, fromlen);
	}
	g_FilterLink.NoteReceive();
	if (qln_enable.GetInt() == 0)
	{
		if (g_KernelShield.TracksSockets())
			g_KernelShield.Release();
		return g_pfnSavedReceive(s, buf, len, flags, from, fromlen);
	}
	if (!g_KernelShield.IsSettledOn(s))
		g_KernelShield.Settle(s, KernelShieldWanted());

	// Read once a call, as qln_enable is: the loop below tests a local.
	const bool bTrackPlayers = PlayerTrackingWanted();
	int swallowed = g_nSwallowedInReceiveLoop;
	for (;;)
	{
		// A flood faster than the engine's receive loop would hold the loop here for good; said
		// to have nothing waiting, the engine ends its receive loop and runs its frame.
		if (swallowed >= MAX_SWALLOWED_PER_RECEIVE_LOOP)
		{
			EndReceiveLoop(s, false);
			SetLastSocketError(SOCKET_ERROR_WOULD_BLOCK);
			return -1;
		}
		const int result = g_pfnSavedReceive(s, buf, len, flags, from, fromlen);
		// A flood of payloads from no player would hold the loop as one of empty datagrams does.
		if (result > 0 && bTrackPlayers && NoteDatagramFromNoPlayer(from, result))
			++swallowed;
		if (result != 0)
		{
			if (result < 0)
				EndReceiveLoop(s, true);
			else
				g_nSwallowedInReceiveLoop = swallowed;
			return result;
		}
		++swallowed;
		if (bTrackPlayers)
			static_cast<void>(NoteDatagramFromNoPlayer(from, 0));
		RecordEmptyDatagram(from, g_KernelShield.CountEmpty());
	}
}
