// The receive function that stands in the engine's receive-datagram slot while the plugin
// is loaded, and the function it replaced there.
#ifndef QUENCHLINE_FILTER_RECEIVE_H
#define QUENCHLINE_FILTER_RECEIVE_H

#include "receive_slot.h"

// Held the receive slot when the filter went in; null until then.
extern ReceiveHook g_pfnSavedReceive;

// While qln_enable is on, swallows every empty datagram, counting it against its sender,
// and receives again; otherwise hands the saved function's result straight back.
int FilterReceive(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen);

// Saves what the slot holds and writes FilterReceive there. When the filter already holds
// the slot, what it saved before is kept, so it never ends up calling itself.
void InstallFilter();
// Writes the saved function back into the slot; before any install there is nothing to
// give back and the slot is left alone.
void RestoreSavedReceive();

#endif // QUENCHLINE_FILTER_RECEIVE_H
