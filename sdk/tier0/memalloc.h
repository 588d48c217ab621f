// The engine's allocator, through which the SDK's containers take their storage.
#ifndef TIER0_MEMALLOC_H
#define TIER0_MEMALLOC_H

#include <stddef.h>

#include "tier0_api.h"

class IMemAlloc
{
public:
	virtual void *SDK_THISCALL Alloc(size_t nSize) = 0;
	virtual void *SDK_THISCALL Realloc(void *pMem, size_t nSize) = 0;
	virtual void SDK_THISCALL Free(void *pMem) = 0;
	// Bytes currently handed out and not yet freed, and the number of allocations ever made;
	// the engine's allocator keeps these statistics for its memory reports.
	virtual size_t SDK_THISCALL BytesInUse() = 0;
	virtual size_t SDK_THISCALL AllocationCount() = 0;

protected:
	~IMemAlloc() {}
};

TIER0_API IMemAlloc *g_pMemAlloc;

#endif // TIER0_MEMALLOC_H
