// Stands in for the engine's allocator while the object lives: passes every request on to
// the real one and counts it, or refuses new storage while failing is set.
#pragma once

#include "release_only_mem_alloc.h"

class AllocatorSubstitute : public ReleaseOnlyMemAlloc
{
public:
	bool failing = false;
	int requests = 0; // Alloc and Realloc calls, refused ones included

protected:
	void *OnAlloc(size_t nSize) override
	{
		++requests;
		return failing ? nullptr : ReleaseOnlyMemAlloc::OnAlloc(nSize);
	}
	void *OnRealloc(void *pMem, size_t nSize) override
	{
		++requests;
		return failing ? nullptr : ReleaseOnlyMemAlloc::OnRealloc(pMem, nSize);
	}
};
