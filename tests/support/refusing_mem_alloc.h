// Stands in for the engine's allocator and refuses new blocks once a given number has
// been handed out; frees go to the allocator it replaced.
#pragma once

#include "release_only_mem_alloc.h"

class RefusingMemAlloc : public ReleaseOnlyMemAlloc
{
public:
	explicit RefusingMemAlloc(int allowed) : m_nAllowed(allowed) {}

	void Allow(int allowed) { m_nAllowed = allowed; }

protected:
	void *OnAlloc(size_t nSize) override { return Take() ? ReleaseOnlyMemAlloc::OnAlloc(nSize) : nullptr; }
	void *OnRealloc(void *pMem, size_t nSize) override
	{
		return Take() ? ReleaseOnlyMemAlloc::OnRealloc(pMem, nSize) : nullptr;
	}

private:
	bool Take()
	{
		if (m_nAllowed == 0)
			return false;
		--m_nAllowed;
		return true;
	}

	int m_nAllowed;
};
