// What the engine's allocator has handed out, read in this one place.
#pragma once

#include <cstddef>

#include "tier0/memalloc.h"

namespace bench_support
{
inline std::size_t HeapBytesInUse()
{
	return g_pMemAlloc->BytesInUse();
}

inline std::size_t HeapAllocations()
{
	return g_pMemAlloc->AllocationCount();
}
} // namespace bench_support
