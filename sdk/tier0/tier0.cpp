// The tier0 stand-in: the record/playback table, console output and the allocator.
#include <atomic>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include "tier0/dbg.h"
#include "tier0/memalloc.h"
#include "tier0/memalloc_stats.h"
#include "tier0/os.h"
#include "tier0/vcr.h"

namespace
{
// Only the two slots the stand-in engine calls have a function; the stand-in makes no
// other system call through the table, and the real Linux library leaves entries null too.
constinit VCR_t s_VCR = [] {
	// The table is built at compile time, so it is ready before any static constructor runs. The
	// 36 slots not set below stay null.
	VCR_t table = {};
	table.Hook_recvfrom = Tier0_SystemReceive;
	table.Hook_LocalTime = Tier0_SystemLocalTime;
	return table;
}();

// Atomic, so one thread can change the function while another is printing.
std::atomic<SpewOutputFunc_t> s_SpewOutput{nullptr};

// Formats on the stack first and repeats the work on the heap only when the text does not fit. The
// caller keeps ownership of args and ends it.
void Spew(SpewType_t type, const char *pFormat, va_list args)
{
	char stackBuffer[1024];
	va_list measure;
	// vsnprintf uses up the list it is given, so the first pass works on a copy and args stays
	// fresh for a second pass.
	va_copy(measure, args);
	const int length = vsnprintf(stackBuffer, sizeof(stackBuffer), pFormat, measure);
	va_end(measure);
	if (length < 0)
		return;

	char *pText = stackBuffer;
	char *pHeapText = nullptr;
	// The length excludes the terminator: 1023 characters still fit, while 1024 need a heap block
	// of 1025 bytes.
	if (static_cast<size_t>(length) >= sizeof(stackBuffer))
	{
		// Long texts are printed whole, never cut at the buffer's end.
		pHeapText = static_cast<char *>(malloc(static_cast<size_t>(length) + 1));
		if (pHeapText == nullptr)
			return;
		vsnprintf(pHeapText, static_cast<size_t>(length) + 1, pFormat, args);
		pText = pHeapText;
	}

	SpewRetval_t result = SPEW_CONTINUE;
	// The pointer is loaded once, so the null test and the call see the same function even if it
	// is replaced in between.
	if (SpewOutputFunc_t output = s_SpewOutput.load())
		result = output(type, pText);
	else
	{
		FILE *stream = type == SPEW_MESSAGE ? stdout : stderr;
		fputs(pText, stream);
		fflush(stream);
	}
	// The text dies here or with the stack frame, so an output function that wants to keep it must
	// copy it.
	free(pHeapText);
	if (result == SPEW_ABORT)
		abort();
}

// A slot that neither module may call: the debug forms with a file and a line, and the
// heap-debugging entries. A call through a wrong slot ends the process with its name
// instead of passing by chance.
[[noreturn]] void Refuse(const char *pSlot)
{
	// Goes to stderr directly rather than through Spew, so an installed output function cannot
	// hide the name.
	fprintf(stderr, "tier0: IMemAlloc::%s called; only Alloc(n), Realloc(p, n) and Free(p) serve\n", pSlot);
	fflush(stderr);
	abort();
}

// Each block carries its size in front, so that the statistics can be kept exactly.
class CStdMemAlloc : public IMemAlloc
{
public:
	// Alloc(100) takes 116 bytes from malloc, stores 100 at their start and returns the address 16
	// bytes in. The counters change only once malloc has succeeded.
	void *SDK_THISCALL Alloc(size_t nSize) override
	{
		void *pBlock = malloc(nSize + kHeader);
		if (pBlock == nullptr)
			return nullptr;
		*static_cast<size_t *>(pBlock) = nSize;
		m_BytesInUse += nSize;
		++m_Allocations;
		return static_cast<char *>(pBlock) + kHeader;
	}

	void *SDK_THISCALL Realloc(void *pMem, size_t nSize) override
	{
		if (pMem == nullptr)
			return Alloc(nSize);
		void *pOld = static_cast<char *>(pMem) - kHeader;
		// The old size must be read before realloc, which may release or overwrite the old block.
		const size_t oldSize = *static_cast<size_t *>(pOld);
		void *pBlock = realloc(pOld, nSize + kHeader);
		// On failure the old block, its stored size and the counters are unchanged, and the caller
		// still owns pMem.
		if (pBlock == nullptr)
			return nullptr;
		*static_cast<size_t *>(pBlock) = nSize;
		// Growing from 100 to 150 adds 150 and then takes off 100. These are two separate updates,
		// so another thread may briefly see both sizes counted.
		m_BytesInUse += nSize;
		m_BytesInUse -= oldSize;
		++m_Allocations;
		return static_cast<char *>(pBlock) + kHeader;
	}

	void SDK_THISCALL Free(void *pMem) override
	{
		// Null has no header to step back to, so it must be caught before the subtraction below.
		if (pMem == nullptr)
			return;
		void *pBlock = static_cast<char *>(pMem) - kHeader;
		// The size is read from the header while the block still exists; pMem must therefore be a
		// pointer that this allocator returned.
		m_BytesInUse -= *static_cast<size_t *>(pBlock);
		free(pBlock);
	}

	// Refuse does not return, which is why these overrides have no return statement.
	void *SDK_THISCALL Alloc(size_t, const char *, int) override { Refuse("Alloc(size, file, line)"); }
	void *SDK_THISCALL Realloc(void *, size_t, const char *, int) override { Refuse("Realloc(p, size, file, line)"); }
	void SDK_THISCALL Free(void *, const char *, int) override { Refuse("Free(p, file, line)"); }
	void *SDK_THISCALL Expand_NoLongerSupported(void *, size_t) override { Refuse("Expand_NoLongerSupported"); }
	void *SDK_THISCALL Expand_NoLongerSupported(void *, size_t, const char *, int) override
	{
		Refuse("Expand_NoLongerSupported(p, size, file, line)");
	}
	size_t SDK_THISCALL GetSize(void *) override { Refuse("GetSize"); }
	void SDK_THISCALL PushAllocDbgInfo(const char *, int) override { Refuse("PushAllocDbgInfo"); }
	void SDK_THISCALL PopAllocDbgInfo() override { Refuse("PopAllocDbgInfo"); }
	long SDK_THISCALL CrtSetBreakAlloc(long) override { Refuse("CrtSetBreakAlloc"); }
	int SDK_THISCALL CrtSetReportMode(int, int) override { Refuse("CrtSetReportMode"); }
	int SDK_THISCALL CrtIsValidHeapPointer(const void *) override { Refuse("CrtIsValidHeapPointer"); }
	int SDK_THISCALL CrtIsValidPointer(const void *, unsigned int, int) override { Refuse("CrtIsValidPointer"); }
	int SDK_THISCALL CrtCheckMemory() override { Refuse("CrtCheckMemory"); }
	int SDK_THISCALL CrtSetDbgFlag(int) override { Refuse("CrtSetDbgFlag"); }
	void SDK_THISCALL CrtMemCheckpoint(_CrtMemState *) override { Refuse("CrtMemCheckpoint"); }
	void SDK_THISCALL DumpStats() override { Refuse("DumpStats"); }
	void *SDK_THISCALL CrtSetReportFile(int, void *) override { Refuse("CrtSetReportFile"); }
	void *SDK_THISCALL CrtSetReportHook(void *) override { Refuse("CrtSetReportHook"); }
	int SDK_THISCALL CrtDbgReport(int, const char *, int, const char *, const char *) override
	{
		Refuse("CrtDbgReport");
	}
	int SDK_THISCALL heapchk() override { Refuse("heapchk"); }
	bool SDK_THISCALL IsDebugHeap() override { Refuse("IsDebugHeap"); }
	void SDK_THISCALL GetActualDbgInfo(const char *&, int &) override { Refuse("GetActualDbgInfo"); }
	void SDK_THISCALL RegisterAllocation(const char *, int, int, int, unsigned) override
	{
		Refuse("RegisterAllocation");
	}
	void SDK_THISCALL RegisterDeallocation(const char *, int, int, int, unsigned) override
	{
		Refuse("RegisterDeallocation");
	}
	int SDK_THISCALL GetVersion() override { Refuse("GetVersion"); }
	void SDK_THISCALL CompactHeap() override { Refuse("CompactHeap"); }
	MemAllocFailHandler_t SDK_THISCALL SetAllocFailHandler(MemAllocFailHandler_t) override
	{
		Refuse("SetAllocFailHandler");
	}

	size_t BytesInUse() const { return m_BytesInUse.load(); }
	size_t AllocationCount() const { return m_Allocations.load(); }

private:
	// Only the first sizeof(size_t) bytes hold the size; the rest is padding.
	static constexpr size_t kHeader = 16; // keeps the caller's block aligned for any type

	std::atomic<size_t> m_BytesInUse{0};
	std::atomic<size_t> m_Allocations{0};
};

CStdMemAlloc s_MemAlloc;
} // namespace

// Both exported pointers are set to constant addresses, so static constructors in other files can
// already use them.
VCR_t *g_pVCR = &s_VCR;
IMemAlloc *g_pMemAlloc = &s_MemAlloc;

size_t StandInMemAlloc_BytesInUse(void)
{
	return s_MemAlloc.BytesInUse();
}

size_t StandInMemAlloc_AllocationCount(void)
{
	return s_MemAlloc.AllocationCount();
}

void Msg(const char *pMsg, ...)
{
	va_list args;
	va_start(args, pMsg);
	Spew(SPEW_MESSAGE, pMsg, args);
	va_end(args);
}

void Warning(const char *pMsg, ...)
{
	va_list args;
	va_start(args, pMsg);
	Spew(SPEW_WARNING, pMsg, args);
	va_end(args);
}

void SpewOutputFunc(SpewOutputFunc_t func)
{
	// Passing null brings back the output to stdout and stderr.
	s_SpewOutput.store(func);
}
