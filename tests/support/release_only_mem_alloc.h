// Stands in for the engine's allocator while the object lives, installed as g_pMemAlloc.
// The release Alloc(n), Realloc(p, n) and Free(p) go to the allocator it replaced, through
// hooks a test may override. Every other slot (the debug forms with a file and a line, and
// the heap-debugging entries) fails the running test: a module that called through a wrong
// slot would otherwise pass by chance, since the forms differ only in their arguments.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "tier0/memalloc.h"

class ReleaseOnlyMemAlloc : public IMemAlloc
{
public:
	ReleaseOnlyMemAlloc() : m_pReal(g_pMemAlloc) { g_pMemAlloc = this; }
	virtual ~ReleaseOnlyMemAlloc() { g_pMemAlloc = m_pReal; }
	ReleaseOnlyMemAlloc(const ReleaseOnlyMemAlloc &) = delete;
	ReleaseOnlyMemAlloc &operator=(const ReleaseOnlyMemAlloc &) = delete;

	void *SDK_THISCALL Alloc(size_t nSize) override
	{
		++releaseCalls;
		return OnAlloc(nSize);
	}
	void *SDK_THISCALL Realloc(void *pMem, size_t nSize) override
	{
		++releaseCalls;
		return OnRealloc(pMem, nSize);
	}
	void SDK_THISCALL Free(void *pMem) override
	{
		++releaseCalls;
		m_pReal->Free(pMem);
	}

	void *SDK_THISCALL Alloc(size_t, const char *, int) override { return Refuse("Alloc(size, file, line)"); }
	void *SDK_THISCALL Realloc(void *, size_t, const char *, int) override
	{
		return Refuse("Realloc(p, size, file, line)");
	}
	void SDK_THISCALL Free(void *, const char *, int) override { Refuse("Free(p, file, line)"); }
	void *SDK_THISCALL Expand_NoLongerSupported(void *, size_t) override { return Refuse("Expand_NoLongerSupported"); }
	void *SDK_THISCALL Expand_NoLongerSupported(void *, size_t, const char *, int) override
	{
		return Refuse("Expand_NoLongerSupported(p, size, file, line)");
	}
	size_t SDK_THISCALL GetSize(void *) override { return Refuse("GetSize"); }
	void SDK_THISCALL PushAllocDbgInfo(const char *, int) override { Refuse("PushAllocDbgInfo"); }
	void SDK_THISCALL PopAllocDbgInfo() override { Refuse("PopAllocDbgInfo"); }
	long SDK_THISCALL CrtSetBreakAlloc(long) override { return Refuse("CrtSetBreakAlloc"); }
	int SDK_THISCALL CrtSetReportMode(int, int) override { return Refuse("CrtSetReportMode"); }
	int SDK_THISCALL CrtIsValidHeapPointer(const void *) override { return Refuse("CrtIsValidHeapPointer"); }
	int SDK_THISCALL CrtIsValidPointer(const void *, unsigned int, int) override { return Refuse("CrtIsValidPointer"); }
	int SDK_THISCALL CrtCheckMemory() override { return Refuse("CrtCheckMemory"); }
	int SDK_THISCALL CrtSetDbgFlag(int) override { return Refuse("CrtSetDbgFlag"); }
	void SDK_THISCALL CrtMemCheckpoint(_CrtMemState *) override { Refuse("CrtMemCheckpoint"); }
	void SDK_THISCALL DumpStats() override { Refuse("DumpStats"); }
	void *SDK_THISCALL CrtSetReportFile(int, void *) override { return Refuse("CrtSetReportFile"); }
	void *SDK_THISCALL CrtSetReportHook(void *) override { return Refuse("CrtSetReportHook"); }
	int SDK_THISCALL CrtDbgReport(int, const char *, int, const char *, const char *) override
	{
		return Refuse("CrtDbgReport");
	}
	int SDK_THISCALL heapchk() override { return Refuse("heapchk"); }
	bool SDK_THISCALL IsDebugHeap() override { return Refuse("IsDebugHeap"); }
	void SDK_THISCALL GetActualDbgInfo(const char *&, int &) override { Refuse("GetActualDbgInfo"); }
	void SDK_THISCALL RegisterAllocation(const char *, int, int, int, unsigned) override
	{
		Refuse("RegisterAllocation");
	}
	void SDK_THISCALL RegisterDeallocation(const char *, int, int, int, unsigned) override
	{
		Refuse("RegisterDeallocation");
	}
	int SDK_THISCALL GetVersion() override { return Refuse("GetVersion"); }
	void SDK_THISCALL CompactHeap() override { Refuse("CompactHeap"); }
	MemAllocFailHandler_t SDK_THISCALL SetAllocFailHandler(MemAllocFailHandler_t) override
	{
		return Refuse("SetAllocFailHandler");
	}

	int releaseCalls = 0; // Alloc(n), Realloc(p, n) and Free(p), refused ones included
	int refusedCalls = 0; // calls through any other slot

protected:
	virtual void *OnAlloc(size_t nSize) { return m_pReal->Alloc(nSize); }
	virtual void *OnRealloc(void *pMem, size_t nSize) { return m_pReal->Realloc(pMem, nSize); }

private:
	// Zero of whatever the refused slot returns.
	struct Nothing
	{
		template <typename T>
		operator T() const
		{
			return T{};
		}
	};

	Nothing Refuse(const char *pSlot)
	{
		++refusedCalls;
		ADD_FAILURE() << "IMemAlloc::" << pSlot << " was called; a module may call only Alloc(n), Realloc(p, n) and Free(p)";
		return {};
	}

	IMemAlloc *m_pReal;
};
