// Stands in for the engine's allocator while the object lives: passes every request on to
// the real one and counts it, or refuses new storage while failing is set.
#pragma once

#include "tier0/memalloc.h"

class AllocatorSubstitute : public IMemAlloc
{
public:
	AllocatorSubstitute() : m_pReal(g_pMemAlloc) { g_pMemAlloc = this; }
	~AllocatorSubstitute() { g_pMemAlloc = m_pReal; }
	AllocatorSubstitute(const AllocatorSubstitute &) = delete;
	AllocatorSubstitute &operator=(const AllocatorSubstitute &) = delete;

	void *SDK_THISCALL Alloc(size_t nSize) override
	{
		++requests;
		return failing ? nullptr : m_pReal->Alloc(nSize);
	}
	void *SDK_THISCALL Realloc(void *pMem, size_t nSize) override
	{
		++requests;
		return failing ? nullptr : m_pReal->Realloc(pMem, nSize);
	}
	void SDK_THISCALL Free(void *pMem) override { m_pReal->Free(pMem); }
	size_t SDK_THISCALL BytesInUse() override { return m_pReal->BytesInUse(); }
	size_t SDK_THISCALL AllocationCount() override { return m_pReal->AllocationCount(); }

	bool failing = false;
	int requests = 0; // Alloc and Realloc calls, refused ones included

private:
	IMemAlloc *m_pReal;
};
