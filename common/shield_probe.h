// Whether this kernel runs the shield's program as it is meant to (Linux). Kernels before
// 3.14 have no SKF_AD_RANDOM: there the program's draw is an ordinary load far past the
// datagram, which fails and drops every empty datagram, so a module would count none of
// them, calm or not. Tried on a socket of the probe's own on loopback, once.
#ifndef COMMON_SHIELD_PROBE_H
#define COMMON_SHIELD_PROBE_H

#include <linux/filter.h>

enum ShieldProbeResult
{
	// An empty datagram sent to the probe's socket arrived through the program.
	SHIELD_PROBE_PASSES,
	// It arrived without the program and not through it.
	SHIELD_PROBE_DROPS,
	// Loopback could not carry one even without the program: nothing is known.
	SHIELD_PROBE_UNKNOWN
};

// Sends an empty datagram to a UDP socket on 127.0.0.1 without and then with the program of
// nLength instructions attached. errno is kept.
ShieldProbeResult ProbeEmptyDatagram(const struct sock_filter *pProgram, int nLength);

#endif // COMMON_SHIELD_PROBE_H
