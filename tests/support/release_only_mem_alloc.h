// Stands in for the engine's allocator while the object lives, installed as g_pMemAlloc.
// Its table of 30 entries is laid out by hand from the platform's facts, not from our
// IMemAlloc declaration: only the release Alloc(n), Realloc(p, n) and Free(p) (Windows
// slots 1, 3, 5; Linux 0, 1, 2) serve, passing on to the allocator it replaced through
// hooks a test may override. Every other slot (the debug forms with a file and a line, and
// the heap-debugging entries) fails the running test. A module that called through a wrong
// slot, or was built from a declaration with the slots out of place, fails here instead of
// passing by chance.
#pragma once

#include <stddef.h>

#include <typeinfo>

#include <gtest/gtest.h>

#include "tier0/memalloc.h"

class ReleaseOnlyMemAlloc
{
public:
	ReleaseOnlyMemAlloc() : m_Object{s_Table.entries, this}, m_pReal(g_pMemAlloc)
	{
		g_pMemAlloc = reinterpret_cast<IMemAlloc *>(&m_Object);
	}
	virtual ~ReleaseOnlyMemAlloc() { g_pMemAlloc = m_pReal; }
	ReleaseOnlyMemAlloc(const ReleaseOnlyMemAlloc &) = delete;
	ReleaseOnlyMemAlloc &operator=(const ReleaseOnlyMemAlloc &) = delete;

	int releaseCalls = 0; // Alloc(n), Realloc(p, n) and Free(p), refused ones included
	int refusedCalls = 0; // calls through any other slot

protected:
	virtual void *OnAlloc(size_t nSize) { return m_pReal->Alloc(nSize); }
	virtual void *OnRealloc(void *pMem, size_t nSize) { return m_pReal->Realloc(pMem, nSize); }

private:
	// What g_pMemAlloc points at: the table pointer first, as the callers read it.
	struct Object
	{
		const void *const *pTable;
		ReleaseOnlyMemAlloc *pOwner;
	};

	// One function per entry with the entry's own signature, so that a refused call also
	// leaves the stack as the caller expects.
	struct Entry
	{
		static void *SDK_THISCALL Alloc(Object *self, size_t nSize)
		{
			++self->pOwner->releaseCalls;
			return self->pOwner->OnAlloc(nSize);
		}
		static void *SDK_THISCALL Realloc(Object *self, void *pMem, size_t nSize)
		{
			++self->pOwner->releaseCalls;
			return self->pOwner->OnRealloc(pMem, nSize);
		}
		static void SDK_THISCALL Free(Object *self, void *pMem)
		{
			++self->pOwner->releaseCalls;
			self->pOwner->m_pReal->Free(pMem);
		}
		static void *SDK_THISCALL AllocDebug(Object *self, size_t, const char *, int)
		{
			return Refuse(self, "Alloc(size, file, line)");
		}
		static void *SDK_THISCALL ReallocDebug(Object *self, void *, size_t, const char *, int)
		{
			return Refuse(self, "Realloc(p, size, file, line)");
		}
		static void SDK_THISCALL FreeDebug(Object *self, void *, const char *, int)
		{
			Refuse(self, "Free(p, file, line)");
		}
		static void *SDK_THISCALL Expand(Object *self, void *, size_t)
		{
			return Refuse(self, "Expand_NoLongerSupported");
		}
		static void *SDK_THISCALL ExpandDebug(Object *self, void *, size_t, const char *, int)
		{
			return Refuse(self, "Expand_NoLongerSupported(p, size, file, line)");
		}
		static size_t SDK_THISCALL GetSize(Object *self, void *) { return Refuse(self, "GetSize"); }
		static void SDK_THISCALL PushAllocDbgInfo(Object *self, const char *, int) { Refuse(self, "PushAllocDbgInfo"); }
		static void SDK_THISCALL PopAllocDbgInfo(Object *self) { Refuse(self, "PopAllocDbgInfo"); }
		static long SDK_THISCALL CrtSetBreakAlloc(Object *self, long) { return Refuse(self, "CrtSetBreakAlloc"); }
		static int SDK_THISCALL CrtSetReportMode(Object *self, int, int) { return Refuse(self, "CrtSetReportMode"); }
		static int SDK_THISCALL CrtIsValidHeapPointer(Object *self, const void *)
		{
			return Refuse(self, "CrtIsValidHeapPointer");
		}
		static int SDK_THISCALL CrtIsValidPointer(Object *self, const void *, unsigned int, int)
		{
			return Refuse(self, "CrtIsValidPointer");
		}
		static int SDK_THISCALL CrtCheckMemory(Object *self) { return Refuse(self, "CrtCheckMemory"); }
		static int SDK_THISCALL CrtSetDbgFlag(Object *self, int) { return Refuse(self, "CrtSetDbgFlag"); }
		static void SDK_THISCALL CrtMemCheckpoint(Object *self, _CrtMemState *) { Refuse(self, "CrtMemCheckpoint"); }
		static void SDK_THISCALL DumpStats(Object *self) { Refuse(self, "DumpStats"); }
		static void *SDK_THISCALL CrtSetReportFile(Object *self, int, void *)
		{
			return Refuse(self, "CrtSetReportFile");
		}
		static void *SDK_THISCALL CrtSetReportHook(Object *self, void *) { return Refuse(self, "CrtSetReportHook"); }
		static int SDK_THISCALL CrtDbgReport(Object *self, int, const char *, int, const char *, const char *)
		{
			return Refuse(self, "CrtDbgReport");
		}
		static int SDK_THISCALL heapchk(Object *self) { return Refuse(self, "heapchk"); }
		static bool SDK_THISCALL IsDebugHeap(Object *self) { return Refuse(self, "IsDebugHeap"); }
		static void SDK_THISCALL GetActualDbgInfo(Object *self, const char **, int *)
		{
			Refuse(self, "GetActualDbgInfo");
		}
		static void SDK_THISCALL RegisterAllocation(Object *self, const char *, int, int, int, unsigned)
		{
			Refuse(self, "RegisterAllocation");
		}
		static void SDK_THISCALL RegisterDeallocation(Object *self, const char *, int, int, int, unsigned)
		{
			Refuse(self, "RegisterDeallocation");
		}
		static int SDK_THISCALL GetVersion(Object *self) { return Refuse(self, "GetVersion"); }
		static void SDK_THISCALL CompactHeap(Object *self) { Refuse(self, "CompactHeap"); }
		static MemAllocFailHandler_t SDK_THISCALL SetAllocFailHandler(Object *self, MemAllocFailHandler_t)
		{
			return Refuse(self, "SetAllocFailHandler");
		}
	};

	// Zero of whatever the refused entry returns.
	struct Nothing
	{
		template <typename T> operator T() const { return T{}; }
	};

	static Nothing Refuse(Object *self, const char *pSlot)
	{
		++self->pOwner->refusedCalls;
		ADD_FAILURE() << "IMemAlloc::" << pSlot
					  << " was called; a module may call only Alloc(n), Realloc(p, n) and Free(p)";
		return {};
	}

	template <typename Fn> static const void *E(Fn fn) { return reinterpret_cast<const void *>(fn); }

	// Names the table's type for checks of the dynamic type; never made.
	class TypeOfTable : public IMemAlloc
	{
	};

	// The two words GCC's ABI keeps in front of a vtable's first entry (offset to the
	// complete object, type information), so that UBSan's check of the dynamic type at
	// each call sees an IMemAlloc; the callers themselves read only the entries.
	struct Table
	{
		ptrdiff_t offsetToTop;
		const std::type_info *pType;
		const void *entries[30];
	};

	static inline const Table s_Table = {0, &typeid(TypeOfTable),
		{
#if defined(PLATFORM_WINDOWS)
			// Each name's overloads grouped at its first, the debug form first.
			E(Entry::AllocDebug), E(Entry::Alloc), E(Entry::ReallocDebug), E(Entry::Realloc), E(Entry::FreeDebug),
			E(Entry::Free), E(Entry::ExpandDebug), E(Entry::Expand),
#else
			E(Entry::Alloc), E(Entry::Realloc), E(Entry::Free), E(Entry::Expand), E(Entry::AllocDebug),
			E(Entry::ReallocDebug), E(Entry::FreeDebug), E(Entry::ExpandDebug),
#endif
			E(Entry::GetSize), E(Entry::PushAllocDbgInfo), E(Entry::PopAllocDbgInfo), E(Entry::CrtSetBreakAlloc),
			E(Entry::CrtSetReportMode), E(Entry::CrtIsValidHeapPointer), E(Entry::CrtIsValidPointer),
			E(Entry::CrtCheckMemory), E(Entry::CrtSetDbgFlag), E(Entry::CrtMemCheckpoint), E(Entry::DumpStats),
			E(Entry::CrtSetReportFile), E(Entry::CrtSetReportHook), E(Entry::CrtDbgReport), E(Entry::heapchk),
			E(Entry::IsDebugHeap), E(Entry::GetActualDbgInfo), E(Entry::RegisterAllocation),
			E(Entry::RegisterDeallocation), E(Entry::GetVersion), E(Entry::CompactHeap),
			E(Entry::SetAllocFailHandler)}};

	Object m_Object;
	IMemAlloc *m_pReal;
};
