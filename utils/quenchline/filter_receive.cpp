#include <string.h>

#include "attacker_log.h"
#include "console_items.h"
#include "filter_receive.h"
#include "offender_registry.h"
#include "platform_sockets.h"

ReceiveHook g_pfnSavedReceive = nullptr;
bool g_bFilterInChain = false;
bool g_bFilterTransparent = false;

namespace
{
unsigned int SenderAddress(const struct sockaddr *from)
{
	unsigned int ip;
	memcpy(&ip, reinterpret_cast<const char *>(from) + SENDER_ADDRESS_OFFSET, SENDER_ADDRESS_SIZE);
	return ip;
}

void RecordEmptyDatagram(const struct sockaddr *from)
{
	// Without a sender record there is nobody to hold it against; it still counts.
	if (from != nullptr)
	{
		const unsigned int ip = SenderAddress(from);
		const int position = g_OffenderRegistry.Find(ip);
		if (position >= 0)
			g_OffenderRegistry.AddOccurrence(position);
		// Only a sender that is really recorded gets its line: one that finds the registry
		// full or cannot be stored is new again at its next datagram, and would be logged
		// each time.
		else if (g_OffenderRegistry.Add(ip) >= 0 && qln_log.GetInt() != 0)
			LogNewAttacker(ip);
	}
	g_OffenderRegistry.CountBlockedPacket();
}

void LeaveChain()
{
	g_bFilterInChain = false;
	g_bFilterTransparent = false;
}

// Once the slot holds the filter again nothing above calls it any more, and it can leave.
int ForwardWhileLeaving(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen)
{
	const ReceiveHook pfnSaved = g_pfnSavedReceive;
	if (GiveBackReceiveSlotIfOnTop(FilterReceive, pfnSaved))
		LeaveChain();
	return pfnSaved(s, buf, len, flags, from, fromlen);
}
} // namespace

int FilterReceive(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen)
{
	if (g_bFilterTransparent)
		return ForwardWhileLeaving(s, buf, len, flags, from, fromlen);
	if (qln_enable.GetInt() == 0)
		return g_pfnSavedReceive(s, buf, len, flags, from, fromlen);

	for (int swallowed = 0; swallowed < MAX_SWALLOWED_PER_CALL; ++swallowed)
	{
		const int result = g_pfnSavedReceive(s, buf, len, flags, from, fromlen);
		if (result != 0)
			return result;
		RecordEmptyDatagram(from);
	}
	// A flood faster than the engine's receive loop would hold the call here for good; said
	// to have nothing waiting, the engine ends its receive loop and runs its frame.
	SetLastSocketError(SOCKET_ERROR_WOULD_BLOCK);
	return -1;
}

void InstallFilter()
{
	if (!g_bFilterInChain && ReadReceiveSlot() != FilterReceive)
		g_pfnSavedReceive = TakeOverReceiveSlot(FilterReceive);
	g_bFilterInChain = true;
	g_bFilterTransparent = false;
}

void ForceSavedReceiveBack()
{
	GiveBackReceiveSlot(g_pfnSavedReceive);
	LeaveChain();
}

bool RestoreSavedReceive()
{
	if (!g_bFilterInChain)
		return true;
	if (GiveBackReceiveSlotIfOnTop(FilterReceive, g_pfnSavedReceive))
	{
		LeaveChain();
		return true;
	}
	g_bFilterTransparent = true;
	return false;
}
