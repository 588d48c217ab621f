// The receive function that counts empty datagrams per sender, its link in the receive
// chain, and the list it counts in. It knows nothing of the host: console_items.h switches
// it and prints.
#ifndef MIREWATCH_COUNT_RECEIVE_H
#define MIREWATCH_COUNT_RECEIVE_H

#include "rate_window.h"
#include "receive_chain_link.h"

// What the engine is told in place of 0 for an empty datagram, with as many zero bytes in
// its buffer (fewer in a shorter buffer).
const int EMPTY_DATAGRAM_RESULT = 25;

// CountReceive's link in the receive chain (receive_chain_link.h): InstallHook enables it,
// RemoveHook disables it, the plugin's unload decides on the library.
extern CReceiveChainLink g_HookLink;
// InstallHook has acted and RemoveHook has not since (the link's IsEnabled). The link's own.
extern const bool &g_bHookInstalled;
// The function that held the slot when InstallHook last put CountReceive there. The link's own.
extern const ReceiveHook &g_pfnSavedReceive;

// Calls the saved function; counts an empty datagram against its sender, as what the kernel
// shield (shield_setting.h) says it stands for, and reports EMPTY_DATAGRAM_RESULT zero bytes
// for it, and hands every other result back unchanged. On the way it settles the shield on
// the socket at hand, and releases it while transparent.
int CountReceive(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen);

// Adds one empty datagram for the sender with these address bytes (0 to 255 each), or to
// the total of unrecorded ones when the list cannot take a new sender.
void RecordAttacker(int octet1, int octet2, int octet3, int octet4);

void ClearAttackers();

// Empty datagrams CountReceive has counted since the module was loaded into memory, wrapping
// round modulo 2^32, and how fast that total rose: sampled when the saved function reports
// nothing waiting, once for each receive loop of the engine, and before mire_top reads it.
extern unsigned int g_nCountedDatagrams;
extern CRateWindow g_CountRate;
void TickCountRate();

#endif // MIREWATCH_COUNT_RECEIVE_H
