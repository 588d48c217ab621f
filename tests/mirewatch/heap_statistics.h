// What the engine's allocator has handed out, read in this one place.
#pragma once

#include <cstddef>

#include "tier0/memalloc.h"

struct HeapStatistics
{
	size_t bytesInUse;
	size_t allocations;
};

inline HeapStatistics ReadHeapStatistics()
{
	return {g_pMemAlloc->BytesInUse(), g_pMemAlloc->AllocationCount()};
}

inline size_t HeapBytesInUse()
{
	return ReadHeapStatistics().bytesInUse;
}
