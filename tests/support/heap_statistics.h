// What tier0's own allocator has handed out, read in this one place (tests and benchmarks).
#pragma once

#include <cstddef>

#include "tier0/memalloc_stats.h"

struct HeapStatistics
{
	size_t bytesInUse;
	size_t allocations;
};

inline HeapStatistics ReadHeapStatistics()
{
	return {StandInMemAlloc_BytesInUse(), StandInMemAlloc_AllocationCount()};
}

inline size_t HeapBytesInUse()
{
	return ReadHeapStatistics().bytesInUse;
}

inline size_t HeapAllocations()
{
	return ReadHeapStatistics().allocations;
}
