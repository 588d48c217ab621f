// The engine's allocator, through which the SDK's containers take their storage. The modules
// call only the release Alloc(n), Realloc(p, n) and Free(p); the forms with a file and a
// line belong to the engine's debug builds.
#ifndef TIER0_MEMALLOC_H
#define TIER0_MEMALLOC_H

#include <stddef.h>

#include "tier0_api.h"

// Left incomplete because the interface passes only a pointer to it, so no C runtime debug header
// is needed here.
struct _CrtMemState;

typedef size_t (*MemAllocFailHandler_t)(size_t);

#define MEMALLOC_VERSION 1

// Slots: Windows Alloc(n) 1, Realloc(p, n) 3, Free(p) 5 (each name's overloads grouped, the
// debug form first); Linux 0, 1, 2 (declaration order). From GetSize (8) on, both agree.
class IMemAlloc
{
public:
#if defined(SDK_DECLARE_OVERLOADS_GROUPED)
	// In this branch the source order is itself the slot order: each debug form takes the even
	// slot and its release form the odd one after it, so Alloc fills 0 and 1, Realloc 2 and 3,
	// Free 4 and 5.
	virtual void *SDK_THISCALL Alloc(size_t nSize, const char *pFileName, int nLine) = 0;
	virtual void *SDK_THISCALL Alloc(size_t nSize) = 0;
	virtual void *SDK_THISCALL Realloc(void *pMem, size_t nSize, const char *pFileName, int nLine) = 0;
	virtual void *SDK_THISCALL Realloc(void *pMem, size_t nSize) = 0;
	virtual void SDK_THISCALL Free(void *pMem, const char *pFileName, int nLine) = 0;
	virtual void SDK_THISCALL Free(void *pMem) = 0;
	// The Expand pair fills slots 6 and 7, which brings GetSize to slot 8.
	virtual void *SDK_THISCALL Expand_NoLongerSupported(void *pMem, size_t nSize, const char *pFileName, int nLine) = 0;
	virtual void *SDK_THISCALL Expand_NoLongerSupported(void *pMem, size_t nSize) = 0;
#else
	// Here the four release forms come first, in slots 0 to 3, and the four debug forms follow in
	// 4 to 7. Both branches declare eight entries, and that keeps the shared part below at the
	// same positions.
	virtual void *SDK_THISCALL Alloc(size_t nSize) = 0;
	virtual void *SDK_THISCALL Realloc(void *pMem, size_t nSize) = 0;
	virtual void SDK_THISCALL Free(void *pMem) = 0;
	virtual void *SDK_THISCALL Expand_NoLongerSupported(void *pMem, size_t nSize) = 0;
	virtual void *SDK_THISCALL Alloc(size_t nSize, const char *pFileName, int nLine) = 0;
	virtual void *SDK_THISCALL Realloc(void *pMem, size_t nSize, const char *pFileName, int nLine) = 0;
	virtual void SDK_THISCALL Free(void *pMem, const char *pFileName, int nLine) = 0;
	virtual void *SDK_THISCALL Expand_NoLongerSupported(void *pMem, size_t nSize, const char *pFileName, int nLine) = 0;
#endif
	// Callers reach these entries by position, so inserting, removing or reordering one would
	// shift those after it and send calls to the wrong function.
	virtual size_t SDK_THISCALL GetSize(void *pMem) = 0;
	virtual void SDK_THISCALL PushAllocDbgInfo(const char *pFileName, int nLine) = 0;
	virtual void SDK_THISCALL PopAllocDbgInfo() = 0;
	virtual long SDK_THISCALL CrtSetBreakAlloc(long lNewBreakAlloc) = 0;
	virtual int SDK_THISCALL CrtSetReportMode(int nReportType, int nReportMode) = 0;
	virtual int SDK_THISCALL CrtIsValidHeapPointer(const void *pMem) = 0;
	virtual int SDK_THISCALL CrtIsValidPointer(const void *pMem, unsigned int size, int access) = 0;
	virtual int SDK_THISCALL CrtCheckMemory() = 0;
	virtual int SDK_THISCALL CrtSetDbgFlag(int nNewFlag) = 0;
	virtual void SDK_THISCALL CrtMemCheckpoint(_CrtMemState *pState) = 0;
	virtual void SDK_THISCALL DumpStats() = 0;
	virtual void *SDK_THISCALL CrtSetReportFile(int nRptType, void *hFile) = 0;
	virtual void *SDK_THISCALL CrtSetReportHook(void *pfnNewHook) = 0;
	virtual int SDK_THISCALL CrtDbgReport(
		int nRptType, const char *szFile, int nLine, const char *szModule, const char *pMsg) = 0;
	virtual int SDK_THISCALL heapchk() = 0;
	virtual bool SDK_THISCALL IsDebugHeap() = 0;
	virtual void SDK_THISCALL GetActualDbgInfo(const char *&pFileName, int &nLine) = 0;
	virtual void SDK_THISCALL RegisterAllocation(
		const char *pFileName, int nLine, int nLogicalSize, int nActualSize, unsigned nTime) = 0;
	virtual void SDK_THISCALL RegisterDeallocation(
		const char *pFileName, int nLine, int nLogicalSize, int nActualSize, unsigned nTime) = 0;
	virtual int SDK_THISCALL GetVersion() = 0;
	virtual void SDK_THISCALL CompactHeap() = 0;
	// This is slot 29, the last of the table's 30.
	virtual MemAllocFailHandler_t SDK_THISCALL SetAllocFailHandler(MemAllocFailHandler_t pfnMemAllocFailHandler) = 0;

protected:
	// Protected, so nobody can delete the allocator through this interface, and not virtual,
	// because a virtual destructor would add entries to the table.
	~IMemAlloc() {}
};

// A block must go back to the allocator that issued it, since an implementation may keep its own
// data in front of the block.
TIER0_API IMemAlloc *g_pMemAlloc;

#endif // TIER0_MEMALLOC_H
