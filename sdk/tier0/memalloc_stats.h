// Statistics of the tier0 stand-in's own allocator, the object g_pMemAlloc points to at
// start-up. The real tier0 has no such export: only the testbed's mem_stats and the tests
// use it, never a module.
#ifndef TIER0_MEMALLOC_STATS_H
#define TIER0_MEMALLOC_STATS_H

#include <stddef.h>

#include "tier0_api.h"

// Bytes handed out and not yet freed.
TIER0_API size_t StandInMemAlloc_BytesInUse(void);
// Blocks ever handed out, by Alloc and by Realloc.
TIER0_API size_t StandInMemAlloc_AllocationCount(void);

#endif // TIER0_MEMALLOC_STATS_H
