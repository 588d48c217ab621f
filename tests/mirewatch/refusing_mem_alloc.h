// Stands in for the engine's allocator and refuses new blocks once a given number has
// been handed out; frees and statistics go to the allocator it replaced.
#pragma once

#include "tier0/memalloc.h"

class RefusingMemAlloc : public IMemAlloc
{
public:
	// Installs itself as g_pMemAlloc for its lifetime.
	explicit RefusingMemAlloc(int allowed) : m_pReal(g_pMemAlloc), m_nAllowed(allowed) { g_pMemAlloc = this; }
	~RefusingMemAlloc() { g_pMemAlloc = m_pReal; }
	RefusingMemAlloc(const RefusingMemAlloc &) = delete;
	RefusingMemAlloc &operator=(const RefusingMemAlloc &) = delete;

	void Allow(int allowed) { m_nAllowed = allowed; }

	void *SDK_THISCALL Alloc(size_t nSize) override { return Take() ? m_pReal->Alloc(nSize) : nullptr; }
	void *SDK_THISCALL Realloc(void *pMem, size_t nSize) override
	{
		return Take() ? m_pReal->Realloc(pMem, nSize) : nullptr;
	}
	void SDK_THISCALL Free(void *pMem) override { m_pReal->Free(pMem); }
	size_t SDK_THISCALL BytesInUse() override { return m_pReal->BytesInUse(); }
	size_t SDK_THISCALL AllocationCount() override { return m_pReal->AllocationCount(); }

private:
	bool Take()
	{
		if (m_nAllowed == 0)
			return false;
		--m_nAllowed;
		return true;
	}

	IMemAlloc *m_pReal;
	int m_nAllowed;
};
