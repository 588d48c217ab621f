// The tier0 stand-in: the record/playback table, console output and the allocator.
#include <atomic>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include "tier0/dbg.h"
#include "tier0/memalloc.h"
#include "tier0/os.h"
#include "tier0/vcr.h"

namespace
{
void PlaceholderSlot() {}

VCR_t MakeDefaultTable()
{
	VCR_t table;
	for (VCRPlaceholderFn &slot : table.m_Reserved0)
		slot = PlaceholderSlot;
	for (VCRPlaceholderFn &slot : table.m_Reserved1)
		slot = PlaceholderSlot;
	for (VCRPlaceholderFn &slot : table.m_Reserved2)
		slot = PlaceholderSlot;
	table.Hook_recvfrom = Tier0_SystemReceive;
	table.Hook_LocalTime = Tier0_SystemLocalTime;
	return table;
}

const VCR_t s_DefaultTable = MakeDefaultTable();
VCR_t s_ActiveTable = s_DefaultTable;

std::atomic<SpewOutputFn> s_SpewOutput{nullptr};

void Spew(SpewType_t type, const char *pFormat, va_list args)
{
	char stackBuffer[1024];
	va_list measure;
	va_copy(measure, args);
	const int length = vsnprintf(stackBuffer, sizeof(stackBuffer), pFormat, measure);
	va_end(measure);
	if (length < 0)
		return;

	char *pText = stackBuffer;
	char *pHeapText = nullptr;
	if (static_cast<size_t>(length) >= sizeof(stackBuffer))
	{
		// Long texts are printed whole, never cut at the buffer's end.
		pHeapText = static_cast<char *>(malloc(static_cast<size_t>(length) + 1));
		if (pHeapText == nullptr)
			return;
		vsnprintf(pHeapText, static_cast<size_t>(length) + 1, pFormat, args);
		pText = pHeapText;
	}

	if (SpewOutputFn output = s_SpewOutput.load())
		output(type, pText);
	else
	{
		FILE *stream = type == SPEW_WARNING ? stderr : stdout;
		fputs(pText, stream);
		fflush(stream);
	}
	free(pHeapText);
}

// Each block carries its size in front, so that the statistics can be kept exactly.
class CStdMemAlloc : public IMemAlloc
{
public:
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
		const size_t oldSize = *static_cast<size_t *>(pOld);
		void *pBlock = realloc(pOld, nSize + kHeader);
		if (pBlock == nullptr)
			return nullptr;
		*static_cast<size_t *>(pBlock) = nSize;
		m_BytesInUse += nSize;
		m_BytesInUse -= oldSize;
		++m_Allocations;
		return static_cast<char *>(pBlock) + kHeader;
	}

	void SDK_THISCALL Free(void *pMem) override
	{
		if (pMem == nullptr)
			return;
		void *pBlock = static_cast<char *>(pMem) - kHeader;
		m_BytesInUse -= *static_cast<size_t *>(pBlock);
		free(pBlock);
	}

	size_t SDK_THISCALL BytesInUse() override { return m_BytesInUse.load(); }
	size_t SDK_THISCALL AllocationCount() override { return m_Allocations.load(); }

private:
	static constexpr size_t kHeader = 16; // keeps the caller's block aligned for any type

	std::atomic<size_t> m_BytesInUse{0};
	std::atomic<size_t> m_Allocations{0};
};

CStdMemAlloc s_MemAlloc;
} // namespace

VCR_t *g_pVCR = &s_ActiveTable;
IMemAlloc *g_pMemAlloc = &s_MemAlloc;

const VCR_t *VCR_GetDefaultTable(void)
{
	return &s_DefaultTable;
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

void SpewOutputFunc(SpewOutputFn func)
{
	s_SpewOutput.store(func);
}
