#include <string.h>

#include "attacker_list.h"
#include "count_receive.h"
#include "shield_setting.h"
#include "module_clock.h"

constinit CReceiveChainLink g_HookLink(CountReceive, CheckingReceive<g_HookLink>);
constinit const bool &g_bHookInstalled = g_HookLink.IsEnabled();
constinit const ReceiveHook &g_pfnSavedReceive = g_HookLink.SavedReceive();
constinit unsigned int g_nCountedDatagrams = 0;
constinit CRateWindow g_CountRate;

namespace
{
// The engine reads as many bytes as it is told: zeros, never what an earlier datagram left
// in the buffer. A shorter buffer is told its own length; one that holds nothing (none, or
// a length of 0 or less) gets no byte and 0, the most it can truthfully be told.
int ReportEmptyDatagram(char *buf, int len)
{
	if (buf == nullptr || len <= 0)
		return 0;
	// The engine's buffer is far longer: a clear of a fixed size is a few stores.
	if (len >= EMPTY_DATAGRAM_RESULT)
	{
		memset(buf, 0, EMPTY_DATAGRAM_RESULT);
		return EMPTY_DATAGRAM_RESULT;
	}
	memset(buf, 0, size_t(len));
	return len;
}
} // namespace

int CountReceive(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen)
{
	if (g_HookLink.IsTransparent())
	{
		if (g_KernelShield.TracksSockets())
			g_KernelShield.Release();
		return g_HookLink.ForwardWhileLeaving(s, buf, len, flags, from, fromlen);
	}
	if (!g_KernelShield.IsSettledOn(s))
		g_KernelShield.Settle(s, g_bKernelWanted);
	const int result = g_pfnSavedReceive(s, buf, len, flags, from, fromlen);
	if (result != 0)
	{
		// The engine's receive loop ends here, at least once a frame: the shield's moment to
		// retune, and the counted total's to be sampled, as the module has no frame call.
		if (result < 0)
		{
			// The saved receive's own negative result: as far as the module knows, nothing waits.
			g_KernelShield.EndReceiveLoop(s, true);
			TickCountRate();
		}
		return result;
	}
	// Without a sender there is nobody to count, but the engine still gets the zeros it is
	// told of.
	const unsigned int weight = g_KernelShield.CountEmpty();
	g_nCountedDatagrams += weight;
	if (from != nullptr)
	{
		const unsigned char *pAddress = SenderAddressBytes(from);
		g_AttackerList.RecordDatagram(PackAddress(pAddress[0], pAddress[1], pAddress[2], pAddress[3]), weight);
	}
	return ReportEmptyDatagram(buf, len);
}

void RecordAttacker(int octet1, int octet2, int octet3, int octet4)
{
	g_AttackerList.RecordDatagram(PackAddress(octet1, octet2, octet3, octet4), 1);
}

void TickCountRate()
{
	g_CountRate.Tick(ModuleClockMilliseconds(), g_nCountedDatagrams);
}

void ClearAttackers()
{
	g_AttackerList.Clear();
}
