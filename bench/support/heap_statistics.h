// What tier0's own allocator has handed out, read in this one place.
#pragma once

#include <cstddef>

#include "tier0/memalloc_stats.h"

namespace bench_support
{
inline std::size_t HeapBytesInUse()
{
	return StandInMemAlloc_BytesInUse();
}

inline std::size_t HeapAllocations()
{
	return StandInMemAlloc_AllocationCount();
}
} // namespace bench_support
