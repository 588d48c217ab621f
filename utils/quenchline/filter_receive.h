// The receive function that stands in the engine's receive-datagram slot while the plugin
// is loaded, and the function it replaced there.
#ifndef QUENCHLINE_FILTER_RECEIVE_H
#define QUENCHLINE_FILTER_RECEIVE_H

#include "receive_chain_link.h"

// Held the receive slot when the filter went in; null until then.
extern ReceiveHook g_pfnSavedReceive;
// The filter's link in the receive chain (receive_chain_link.h), over the two flags below.
extern CReceiveChainLink g_FilterLink;
// InstallFilter has put FilterReceive into the chain and nothing has asked it to leave.
extern bool g_bFilterActive;
// Asked to leave while another hook sat above it, the filter stays in the chain and only
// forwards to the saved function, until a receive finds it in the slot again.
extern bool g_bFilterTransparent;

// Empty datagrams one call swallows at most before it answers that nothing is waiting.
const int MAX_SWALLOWED_PER_CALL = 4096;

// While qln_enable is on, swallows every empty datagram, counting it against its sender,
// and receives again; otherwise hands the saved function's result straight back. After
// MAX_SWALLOWED_PER_CALL empty datagrams in one call it returns -1 with the socket error
// set to would-block, as a receive that finds nothing waiting does. On the way it brings
// the kernel filter (kernel_filter.h) of the socket at hand in line with the settings.
int FilterReceive(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen);

// Saves what the slot holds and writes FilterReceive there. While the filter is still in
// the chain (in the slot, or transparent beneath another hook) it filters again where it
// stands and keeps what it saved before: taking the slot again would make it call itself.
void InstallFilter();
// Writes the saved function back into the slot while the filter holds it. Beneath another
// hook the filter stays in the chain, transparent, and the result is false; what the unload
// then does about the library is the chain link's decision (PrepareUnload). Before any
// install there is nothing to give back.
bool RestoreSavedReceive();

#endif // QUENCHLINE_FILTER_RECEIVE_H
