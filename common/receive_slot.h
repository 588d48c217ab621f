// The engine contract both modules build on: the receive-datagram function that the engine
// calls through slot 11 of the table g_pVCR points to, and how a module takes that slot
// over and gives it back.
#ifndef COMMON_RECEIVE_SLOT_H
#define COMMON_RECEIVE_SLOT_H

#include "tier0/vcr.h"

// socket, buffer, buffer length, flags, sender address record, pointer to its length.
// Result: bytes received; 0 for an empty datagram; negative when nothing is waiting or on error.
typedef VCRReceiveFn ReceiveHook;

// For IPv4 the four address bytes lie at these offsets of the sender address record,
// in network order.
enum
{
	SENDER_ADDRESS_OFFSET = 4,
	SENDER_ADDRESS_SIZE = 4
};

// The sender's four address bytes in the record, in network order; the port is not among them.
inline const unsigned char *SenderAddressBytes(const struct sockaddr *from)
{
	return reinterpret_cast<const unsigned char *>(from) + SENDER_ADDRESS_OFFSET;
}

inline ReceiveHook ReadReceiveSlot()
{
	return g_pVCR->Hook_recvfrom;
}

// Returns the function that held the slot, which the caller keeps and calls for every receive.
// Nothing checks what the slot holds: modules form a chain (receive_chain_link.h).
inline ReceiveHook TakeOverReceiveSlot(ReceiveHook pfnOwn)
{
	ReceiveHook pfnSaved = g_pVCR->Hook_recvfrom;
	g_pVCR->Hook_recvfrom = pfnOwn;
	return pfnSaved;
}

inline void GiveBackReceiveSlot(ReceiveHook pfnSaved)
{
	g_pVCR->Hook_recvfrom = pfnSaved;
}

// Gives the slot back only while it holds pfnOwn: otherwise writing pfnSaved would take the
// hook above out of the chain (receive_chain_link.h).
inline bool GiveBackReceiveSlotIfOnTop(ReceiveHook pfnOwn, ReceiveHook pfnSaved)
{
	if (g_pVCR->Hook_recvfrom != pfnOwn)
		return false;
	g_pVCR->Hook_recvfrom = pfnSaved;
	return true;
}

#endif // COMMON_RECEIVE_SLOT_H
