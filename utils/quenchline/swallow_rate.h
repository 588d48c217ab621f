// How many empty datagrams the filter swallowed over the last second and minute, for
// qln_top: the blocked-packet total sampled once for each receive loop of the engine.
#ifndef QUENCHLINE_SWALLOW_RATE_H
#define QUENCHLINE_SWALLOW_RATE_H

#include "rate_window.h"

extern CRateWindow g_SwallowRate;

// Samples the total now: when the filter ends a receive loop, and before the rate is read.
void TickSwallowRate();

#endif // QUENCHLINE_SWALLOW_RATE_H
