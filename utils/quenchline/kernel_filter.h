// The kernel filter behind qln_kernel: on Linux a classic-BPF program on each UDP socket the
// engine receives on drops empty datagrams before they are queued, letting one in
// KERNEL_FILTER_SAMPLE through so that the registry still learns who floods. Any process
// may attach one to its own sockets; no root is needed. Windows has no such filter: there
// qln_kernel only says so.
//
// Its state follows the settings from inside the receive function, for the socket at hand:
// the filter compares the socket with g_nKernelFilterSettledSocket, and an empty datagram
// tests g_bKernelFilterAttached. Everything else happens only when one of them says there
// may be something to do.
#ifndef QUENCHLINE_KERNEL_FILTER_H
#define QUENCHLINE_KERNEL_FILTER_H

#include "tier1/convar.h"

// One empty datagram in this many passes the kernel filter.
const int KERNEL_FILTER_SAMPLE = 16;
// Sockets the filter keeps track of at most.
const int KERNEL_FILTER_SOCKETS = 64;

// The last socket whose state was brought in line with the settings; -1 when the settings
// changed since, so that the next receive looks again.
extern int g_nKernelFilterSettledSocket;
// At least one socket carries the module's filter.
extern bool g_bKernelFilterAttached;

// qln_kernel's change callback: the next receive looks again; on Windows, the first time
// it is set to a value that is not 0, it says that there is no kernel filter.
void KernelSettingChanged(ConVar *pVar, const char *pOldText);

// For a receive while filtering is on: attaches the filter to socket s when qln_kernel is
// not 0 and s is new; detaches every filter when qln_kernel is 0.
void FollowKernelSetting(int s);

// For an empty datagram that reached the plugin on socket s while some socket carries the
// filter: now and then checks that s still carries it. A socket number reused for a new
// socket, or a filter someone else replaced, is found so, and s is looked at afresh.
void CheckKernelFilterOnEmpty(int s);

// Takes the module's filter off every socket that still carries it, leaves alone any socket
// whose filter is no longer the module's, and forgets every socket: each is looked at
// afresh, and told about once more, the next time the filter should be up.
void DetachKernelFilters();

// Whether socket s carries the module's filter program, as the system reports it.
bool CarriesKernelFilter(int s);

// qln_status's lines about the kernel filter, while qln_kernel is not 0.
void PrintKernelFilterStatus();

#endif // QUENCHLINE_KERNEL_FILTER_H
