#include <string.h>

#include "attacker_log.h"
#include "console_items.h"
#include "filter_receive.h"
#include "offender_registry.h"

ReceiveHook g_pfnSavedReceive = nullptr;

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
		else if (g_OffenderRegistry.Count() < MAX_BLOCKED_IPS)
		{
			if (qln_log.GetInt() != 0)
				LogNewAttacker(ip);
			g_OffenderRegistry.Add(ip);
		}
	}
	g_OffenderRegistry.CountBlockedPacket();
}
} // namespace

int FilterReceive(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen)
{
	if (qln_enable.GetInt() == 0)
		return g_pfnSavedReceive(s, buf, len, flags, from, fromlen);

	for (;;)
	{
		const int result = g_pfnSavedReceive(s, buf, len, flags, from, fromlen);
		if (result != 0)
			return result;
		RecordEmptyDatagram(from);
	}
}

void InstallFilter()
{
	if (ReadReceiveSlot() == FilterReceive)
		return;
	g_pfnSavedReceive = TakeOverReceiveSlot(FilterReceive);
}

void RestoreSavedReceive()
{
	if (g_pfnSavedReceive != nullptr)
		GiveBackReceiveSlot(g_pfnSavedReceive);
}
