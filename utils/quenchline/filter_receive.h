// The receive function that stands in the engine's receive-datagram slot while the plugin
// is loaded, and its link in the receive chain.
#ifndef QUENCHLINE_FILTER_RECEIVE_H
#define QUENCHLINE_FILTER_RECEIVE_H

#include "receive_chain_link.h"

// The filter's link in the receive chain (receive_chain_link.h): plugin load enables it,
// plugin unload disables it and decides on the library.
extern CReceiveChainLink g_FilterLink;
// Held the receive slot when the filter went in; null until then. The link's own.
extern const ReceiveHook &g_pfnSavedReceive;

// Empty datagrams the filter swallows at most in one receive loop of the engine, over all
// the calls the loop makes: counted since it last handed the engine a negative result,
// before it answers that nothing is waiting. While qln_players is on, the datagrams with
// payload from no player count as well.
const int MAX_SWALLOWED_PER_RECEIVE_LOOP = 4096;

// While qln_enable is on, swallows every empty datagram, counting it against its sender,
// and receives again; otherwise hands the saved function's result straight back. Once
// MAX_SWALLOWED_PER_RECEIVE_LOOP empty datagrams are swallowed since the last negative
// result, it returns -1 with the socket error set to would-block, as a receive that finds
// nothing waiting does, before it receives more. On the way it settles the kernel shield
// (shield_setting.h) on the socket at hand, counts each empty datagram as what the shield
// says it stands for, and releases the shield while filtering is off or it is transparent.
int FilterReceive(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen);

#endif // QUENCHLINE_FILTER_RECEIVE_H
