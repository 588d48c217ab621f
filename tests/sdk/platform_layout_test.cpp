// The platform's interfaces and records in the layout the hosts use, checked from tables
// written down from the platform's facts: every slot by its raw index with the host's
// calling convention, every field at its raw offset. Our declarations only build the
// recording objects behind the tables and store the values the field tables read back.
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eiface.h"
#include "game/server/iplayerinfo.h"
#include "globalvars_base.h"
#include "igameevents.h"
#include "inetchannelinfo.h"
#include "interface.h"
#include "iserverplugin.h"
#include "metamod/ISmmAPI.h"
#include "metamod/ISmmPlugin.h"
#include "raw_layout.h"
#include "tier0/cpu.h"
#include "tier0/memalloc.h"
#include "tier0/memalloc_stats.h"
#include "tier0/vcr.h"

using raw_layout::Bits;
using raw_layout::CheckFields;
using raw_layout::CheckSlots;
using raw_layout::FieldRow;
using raw_layout::Note;
using raw_layout::SlotRow;
using raw_slot::Call;
using raw_slot::CallVariadic;
using raw_slot::Variadic;

namespace
{
// How %p looks depends on the C library, so expected texts are built with this same function and
// not written out by hand.
std::string Str(const void *p)
{
	char text[32];
	std::snprintf(text, sizeof(text), "%p", p);
	return text;
}

// Makes the note for a slot's result, so that it lands in the same sequence as the note the slot
// itself wrote. A bool prints as 1 or 0. The branch is chosen at compile time because
// std::to_string does not accept pointers and the cast does not accept every number.
template <typename T> std::string Returned(T value)
{
	if constexpr (std::is_pointer_v<T>)
		return "-> " + Str(reinterpret_cast<const void *>(value));
	else
		return "-> " + std::to_string(value);
}

// Shows whether variable arguments arrived intact by formatting them. The caller owns the va_list
// and has to pair va_start with va_end around this call. Text past 127 characters is cut off.
std::string Formatted(const char *pFormat, va_list args)
{
	char text[128];
	std::vsnprintf(text, sizeof(text), pFormat, args);
	return text;
}

// Made-up addresses that are passed, returned and printed but not read or written. The recording
// methods must therefore not touch memory behind a pointer that a row fills with one of these.
void *const kA = reinterpret_cast<void *>(0x1000);
void *const kB = reinterpret_cast<void *>(0x2000);
// Typed, so that the call templates deduce an edict_t pointer as the argument.
edict_t *const kEdict = reinterpret_cast<edict_t *>(0x1234);
// Defined ahead of the slot tables, which copy these texts while the program starts. Moved below
// them, the strings would still be unconstructed at that point.
const std::string sA = Str(kA), sB = Str(kB), sEdict = Str(kEdict);

// IMemAlloc ------------------------------------------------------------------------------

class RecordingMemAlloc : public IMemAlloc
{
public:
	// The recording methods note their name and arguments and return a fixed value. A table row
	// can then tell that the index led to the right method, that the arguments arrived in order
	// and that the result came back.
	void *SDK_THISCALL Alloc(size_t n) override { return Noted("Alloc " + std::to_string(n)); }
	void *SDK_THISCALL Realloc(void *p, size_t n) override
	{
		return Noted("Realloc " + Str(p) + " " + std::to_string(n));
	}
	void SDK_THISCALL Free(void *p) override { Note("Free " + Str(p)); }
	void *SDK_THISCALL Expand_NoLongerSupported(void *p, size_t n) override
	{
		return Noted("Expand " + Str(p) + " " + std::to_string(n));
	}
	// The file and line in the note set this overload apart from the release form, so a row that
	// reaches the wrong one of the two fails.
	void *SDK_THISCALL Alloc(size_t n, const char *f, int l) override
	{
		return Noted("Alloc " + std::to_string(n) + " " + f + ":" + std::to_string(l));
	}
	void *SDK_THISCALL Realloc(void *p, size_t n, const char *f, int l) override
	{
		return Noted("Realloc " + Str(p) + " " + std::to_string(n) + " " + f + ":" + std::to_string(l));
	}
	void SDK_THISCALL Free(void *p, const char *f, int l) override
	{
		Note("Free " + Str(p) + " " + f + ":" + std::to_string(l));
	}
	void *SDK_THISCALL Expand_NoLongerSupported(void *p, size_t n, const char *f, int l) override
	{
		return Noted("Expand " + Str(p) + " " + std::to_string(n) + " " + f + ":" + std::to_string(l));
	}
	// The integer results from here on are mostly different constants, so a result also helps to
	// identify the slot that produced it.
	size_t SDK_THISCALL GetSize(void *p) override
	{
		Note("GetSize " + Str(p));
		return 77;
	}
	void SDK_THISCALL PushAllocDbgInfo(const char *f, int l) override
	{
		Note(std::string("PushAllocDbgInfo ") + f + ":" + std::to_string(l));
	}
	void SDK_THISCALL PopAllocDbgInfo() override { Note("PopAllocDbgInfo"); }
	// The result depends on the argument: 5 goes in and -5 comes back.
	long SDK_THISCALL CrtSetBreakAlloc(long n) override
	{
		Note("CrtSetBreakAlloc " + std::to_string(n));
		return -n;
	}
	int SDK_THISCALL CrtSetReportMode(int a, int b) override
	{
		Note("CrtSetReportMode " + std::to_string(a) + " " + std::to_string(b));
		return a + b;
	}
	int SDK_THISCALL CrtIsValidHeapPointer(const void *p) override
	{
		Note("CrtIsValidHeapPointer " + Str(p));
		return 11;
	}
	int SDK_THISCALL CrtIsValidPointer(const void *p, unsigned int n, int access) override
	{
		Note("CrtIsValidPointer " + Str(p) + " " + std::to_string(n) + " " + std::to_string(access));
		return 12;
	}
	int SDK_THISCALL CrtCheckMemory() override
	{
		Note("CrtCheckMemory");
		return 13;
	}
	int SDK_THISCALL CrtSetDbgFlag(int flag) override
	{
		Note("CrtSetDbgFlag " + std::to_string(flag));
		return 14;
	}
	void SDK_THISCALL CrtMemCheckpoint(_CrtMemState *p) override { Note("CrtMemCheckpoint " + Str(p)); }
	void SDK_THISCALL DumpStats() override { Note("DumpStats"); }
	void *SDK_THISCALL CrtSetReportFile(int type, void *h) override
	{
		return Noted("CrtSetReportFile " + std::to_string(type) + " " + Str(h));
	}
	void *SDK_THISCALL CrtSetReportHook(void *h) override { return Noted("CrtSetReportHook " + Str(h)); }
	int SDK_THISCALL CrtDbgReport(int type, const char *f, int l, const char *m, const char *msg) override
	{
		Note("CrtDbgReport " + std::to_string(type) + " " + f + ":" + std::to_string(l) + " " + m + " " + msg);
		return 15;
	}
	int SDK_THISCALL heapchk() override
	{
		Note("heapchk");
		return 16;
	}
	bool SDK_THISCALL IsDebugHeap() override
	{
		Note("IsDebugHeap");
		return true;
	}
	// The results are written through the references. Row 24 passes the addresses of two locals
	// and notes what it finds there afterwards.
	void SDK_THISCALL GetActualDbgInfo(const char *&f, int &l) override
	{
		Note("GetActualDbgInfo");
		f = "actual.cpp";
		l = 99;
	}
	void SDK_THISCALL RegisterAllocation(const char *f, int l, int a, int b, unsigned t) override
	{
		Note(std::string("RegisterAllocation ") + f + ":" + std::to_string(l) + " " + std::to_string(a) + " " +
			std::to_string(b) + " " + std::to_string(t));
	}
	void SDK_THISCALL RegisterDeallocation(const char *f, int l, int a, int b, unsigned t) override
	{
		Note(std::string("RegisterDeallocation ") + f + ":" + std::to_string(l) + " " + std::to_string(a) + " " +
			std::to_string(b) + " " + std::to_string(t));
	}
	// The table expects 1 here as a written number, so a change of the constant shows up as a
	// failed row.
	int SDK_THISCALL GetVersion() override
	{
		Note("GetVersion");
		return MEMALLOC_VERSION;
	}
	void SDK_THISCALL CompactHeap() override { Note("CompactHeap"); }
	// Hands back the handler it was given, which lets one row check a function pointer in both
	// directions.
	MemAllocFailHandler_t SDK_THISCALL SetAllocFailHandler(MemAllocFailHandler_t pfn) override
	{
		Note("SetAllocFailHandler " + Str(reinterpret_cast<void *>(pfn)));
		return pfn;
	}

private:
	// Gives the pointer-returning slots one known answer, which their rows expect as sB. It
	// differs from kA, the usual argument, so a slot that merely echoed its argument would be
	// noticed.
	void *Noted(const std::string &event)
	{
		Note(event);
		return kB;
	}
};

// Only the address matters; the rows pass it and compare it but do not run it.
size_t FailHandler(size_t n)
{
	return n;
}

// The release forms are Windows 1, 3, 5 (each name's overloads grouped, the debug form
// first) and Linux 0, 1, 2 (declaration order).
const std::vector<SlotRow> kMemAllocSlots = {
	{0, 4, [](void *p, int i) { Note(Returned(Call<void *>(p, i, size_t{24}, "a.cpp", 7))); },
		{"Alloc 24 a.cpp:7", "-> " + sB}},
	{1, 0, [](void *p, int i) { Note(Returned(Call<void *>(p, i, size_t{24}))); }, {"Alloc 24", "-> " + sB}},
	{2, 5, [](void *p, int i) { Note(Returned(Call<void *>(p, i, kA, size_t{48}, "b.cpp", 8))); },
		{"Realloc " + sA + " 48 b.cpp:8", "-> " + sB}},
	{3, 1, [](void *p, int i) { Note(Returned(Call<void *>(p, i, kA, size_t{48}))); },
		{"Realloc " + sA + " 48", "-> " + sB}},
	{4, 6, [](void *p, int i) { Call<void>(p, i, kA, "c.cpp", 9); }, {"Free " + sA + " c.cpp:9"}},
	{5, 2, [](void *p, int i) { Call<void>(p, i, kA); }, {"Free " + sA}},
	{6, 7, [](void *p, int i) { Note(Returned(Call<void *>(p, i, kA, size_t{5}, "d.cpp", 10))); },
		{"Expand " + sA + " 5 d.cpp:10", "-> " + sB}},
	{7, 3, [](void *p, int i) { Note(Returned(Call<void *>(p, i, kA, size_t{5}))); },
		{"Expand " + sA + " 5", "-> " + sB}},
	{8, 8, [](void *p, int i) { Note(Returned(Call<size_t>(p, i, kA))); }, {"GetSize " + sA, "-> 77"}},
	{9, 9, [](void *p, int i) { Call<void>(p, i, "e.cpp", 11); }, {"PushAllocDbgInfo e.cpp:11"}},
	{10, 10, [](void *p, int i) { Call<void>(p, i); }, {"PopAllocDbgInfo"}},
	{11, 11, [](void *p, int i) { Note(Returned(Call<long>(p, i, 5L))); }, {"CrtSetBreakAlloc 5", "-> -5"}},
	{12, 12, [](void *p, int i) { Note(Returned(Call<int>(p, i, 2, 3))); }, {"CrtSetReportMode 2 3", "-> 5"}},
	{13, 13, [](void *p, int i) { Note(Returned(Call<int>(p, i, static_cast<const void *>(kA)))); },
		{"CrtIsValidHeapPointer " + sA, "-> 11"}},
	{14, 14, [](void *p, int i) { Note(Returned(Call<int>(p, i, static_cast<const void *>(kA), 6u, 1))); },
		{"CrtIsValidPointer " + sA + " 6 1", "-> 12"}},
	{15, 15, [](void *p, int i) { Note(Returned(Call<int>(p, i))); }, {"CrtCheckMemory", "-> 13"}},
	{16, 16, [](void *p, int i) { Note(Returned(Call<int>(p, i, 0x20))); }, {"CrtSetDbgFlag 32", "-> 14"}},
	{17, 17, [](void *p, int i) { Call<void>(p, i, kA); }, {"CrtMemCheckpoint " + sA}},
	{18, 18, [](void *p, int i) { Call<void>(p, i); }, {"DumpStats"}},
	{19, 19, [](void *p, int i) { Note(Returned(Call<void *>(p, i, 2, kA))); },
		{"CrtSetReportFile 2 " + sA, "-> " + sB}},
	{20, 20, [](void *p, int i) { Note(Returned(Call<void *>(p, i, kA))); }, {"CrtSetReportHook " + sA, "-> " + sB}},
	{21, 21, [](void *p, int i) { Note(Returned(Call<int>(p, i, 1, "f.cpp", 12, "mod", "msg"))); },
		{"CrtDbgReport 1 f.cpp:12 mod msg", "-> 15"}},
	{22, 22, [](void *p, int i) { Note(Returned(Call<int>(p, i))); }, {"heapchk", "-> 16"}},
	{23, 23, [](void *p, int i) { Note(Returned(Call<bool>(p, i))); }, {"IsDebugHeap", "-> 1"}},
	{24, 24,
		[](void *p, int i) {
			// Both start out empty, so the text "actual.cpp:99" can only come from the slot
			// writing through the two addresses.
			const char *pFile = nullptr;
			int line = 0;
			Call<void>(p, i, &pFile, &line); // references are addresses on both ABIs
			Note(std::string(pFile) + ":" + std::to_string(line));
		},
		{"GetActualDbgInfo", "actual.cpp:99"}},
	{25, 25, [](void *p, int i) { Call<void>(p, i, "g.cpp", 13, 100, 116, 7u); },
		{"RegisterAllocation g.cpp:13 100 116 7"}},
	{26, 26, [](void *p, int i) { Call<void>(p, i, "h.cpp", 14, 100, 116, 8u); },
		{"RegisterDeallocation h.cpp:14 100 116 8"}},
	{27, 27, [](void *p, int i) { Note(Returned(Call<int>(p, i))); }, {"GetVersion", "-> 1"}},
	{28, 28, [](void *p, int i) { Call<void>(p, i); }, {"CompactHeap"}},
	{29, 29, [](void *p, int i) { Note(Returned(Call<void *>(p, i, reinterpret_cast<void *>(FailHandler)))); },
		{"SetAllocFailHandler " + Str(reinterpret_cast<void *>(FailHandler)),
			"-> " + Str(reinterpret_cast<void *>(FailHandler))}},
};

TEST(PlatformLayout, MemAllocThirtySlots)
{
	RecordingMemAlloc allocator;
	// Slots are found by index from the address given, so it has to be the address of the
	// IMemAlloc part of the object. The cast settles that before the type is lost.
	CheckSlots(static_cast<IMemAlloc *>(&allocator), kMemAllocSlots);
}

// The stand-in tier0's own allocator, reached through the release slots by raw index.
TEST(PlatformLayout, Tier0AllocatorServesTheReleaseSlots)
{
	// Held as a void pointer so that the calls below depend on the slot numbers and not on how
	// IMemAlloc is declared.
	void *p = g_pMemAlloc;
#if defined(PLATFORM_WINDOWS)
	// The overloads of one name are grouped here with the debug form first, so the release forms
	// sit at odd numbers. They match the first column of kMemAllocSlots.
	const int alloc = 1, realloc = 3, free = 5;
#else
	// Declaration order, as in the second column of kMemAllocSlots.
	const int alloc = 0, realloc = 1, free = 2;
#endif
	// The totals are compared with these readings, so blocks already in use do not matter. Nothing
	// else may use this allocator between here and the last check.
	const size_t before = StandInMemAlloc_BytesInUse();
	const size_t count = StandInMemAlloc_AllocationCount();
	void *block = Call<void *>(p, alloc, size_t{24});
	ASSERT_NE(block, nullptr);
	// The block may move, so the old pointer must be replaced by the result.
	block = Call<void *>(p, realloc, block, size_t{48});
	ASSERT_NE(block, nullptr);
	// Growing from 24 to 48 bytes counts the block once, at its new size: the total rises by 48
	// and not by 72.
	EXPECT_EQ(StandInMemAlloc_BytesInUse(), before + 48);
	Call<void>(p, free, block);
	EXPECT_EQ(StandInMemAlloc_BytesInUse(), before);
	// Alloc and Realloc add one each. Free lowers the bytes in use but leaves this count alone.
	EXPECT_EQ(StandInMemAlloc_AllocationCount(), count + 2);
}

// A module's call through a debug slot ends the process with the slot's name.
TEST(PlatformLayoutDeathTest, Tier0AllocatorRefusesTheDebugSlots)
{
	// In this style the child process starts the test program afresh and runs only this test,
	// which does not depend on the state of other threads at the moment of a fork.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	void *p = g_pMemAlloc;
#if defined(PLATFORM_WINDOWS)
	const int debugAlloc = 0, debugRealloc = 2, debugFree = 4;
#else
	const int debugAlloc = 4, debugRealloc = 5, debugFree = 6;
#endif
	// The text is a regular expression matched against the child's error output, so the
	// parentheses are escaped to stand for themselves.
	EXPECT_DEATH(Call<void *>(p, debugAlloc, size_t{24}, "a.cpp", 1), "IMemAlloc::Alloc\\(size, file, line\\)");
	EXPECT_DEATH(
		Call<void *>(p, debugRealloc, kA, size_t{24}, "a.cpp", 1), "IMemAlloc::Realloc\\(p, size, file, line\\)");
	EXPECT_DEATH(Call<void>(p, debugFree, kA, "a.cpp", 1), "IMemAlloc::Free\\(p, file, line\\)");
	// Slot 8 on both platforms, since the overloads before it fill the same eight places in either
	// order. It is refused although it is not one of the overloads with a file and line.
	EXPECT_DEATH(Call<size_t>(p, 8, kA), "IMemAlloc::GetSize");
}

// CPUInformation -------------------------------------------------------------------------

TEST(PlatformLayout, CpuInformationFieldsAndBits)
{
	// The last field starts at 16. With a 4-byte pointer the data ends at 20, and that is the size
	// where 64-bit integers align to 4 bytes; an alignment of 8 pads it to 24. With an 8-byte
	// pointer it ends at 24 anyway.
	CPUInformation info = {};
	// The values differ from byte to byte, so reading at a wrong offset or with a wrong width
	// gives a different number.
	info.m_Size = 0x11223344;
	info.m_bRDTSC = true;
	info.m_bFCMOV = true;
	info.m_bSSE2 = true;
	info.m_bMMX = true;
	info.m_nLogicalProcessors = 0x55;
	info.m_nPhysicalProcessors = 0x66;
	info.m_Speed = 0x0102030405060708LL;
	// The record keeps a pointer and not a copy, so the check compares the address of this array
	// and the array has to outlive it.
	char vendor[] = "GenuineIntel";
	info.m_szProcessorID = vendor;
	// Bits 0 (RDTSC), 2 (FCMOV), 4 (SSE2), 6 (MMX) of the byte at 4: 0b01010101.
	CheckFields(&info, sizeof(info), {24, 20, 24},
		{{"m_Size", 0, 0, 0, 4, 0x11223344}, {"feature bits", 4, 4, 4, 1, 0x55},
			{"m_nLogicalProcessors", 5, 5, 5, 1, 0x55}, {"m_nPhysicalProcessors", 6, 6, 6, 1, 0x66},
			{"m_Speed", 8, 8, 8, 8, 0x0102030405060708ULL},
			{"m_szProcessorID", 16, 16, 16, sizeof(void *), Bits(vendor)}});

	// The combined check above cannot tell two flags apart if both are set or both are clear. Here
	// the flags are set one at a time, which ties each name to its own bit.
	CPUInformation each = {};
	const int bit[] = {0, 1, 2, 3, 4, 5, 6, 7};
	for (int b : bit)
	{
		// Clears the flag of the previous pass; otherwise the byte would collect bits and the
		// comparison with a single bit would fail.
		std::memset(&each, 0, sizeof(each));
		// A bit-field has no address and cannot be reached through a member pointer, so each flag
		// has to be named in code.
		switch (b)
		{
		case 0:
			each.m_bRDTSC = true;
			break;
		case 1:
			each.m_bCMOV = true;
			break;
		case 2:
			each.m_bFCMOV = true;
			break;
		case 3:
			each.m_bSSE = true;
			break;
		case 4:
			each.m_bSSE2 = true;
			break;
		case 5:
			each.m_b3DNow = true;
			break;
		case 6:
			each.m_bMMX = true;
			break;
		case 7:
			each.m_bHT = true;
			break;
		}
		// Compares the whole byte at offset 4, so an extra bit fails as well as a missing one. For
		// m_bSSE, case 3, the byte must be 8.
		EXPECT_EQ(reinterpret_cast<const unsigned char *>(&each)[4], 1u << b) << "flag bit " << b;
	}
}

// VCR_t ----------------------------------------------------------------------------------

TEST(PlatformLayout, VcrTableThirtyEightEntries)
{
	// Left unset, because the lines below fill each entry that the rows read back. A member
	// without its SET line would be compared while holding an arbitrary value.
	VCR_t table;
	// Each entry gets the address 0x100 + 4 * its index, stored through its name.
	auto fake = [](int index) { return reinterpret_cast<void *>(static_cast<std::uintptr_t>(0x100 + 4 * index)); };
// The entries are function pointers of different types, so decltype picks the cast for each
// member. Storing by name and reading back by offset is what ties the two together: GetMode gets
// 0x10c, and that value must be found at entry 3. The pointers are not called.
#define SET(member, index) table.member = reinterpret_cast<decltype(table.member)>(fake(index))
	SET(Start, 0);
	SET(End, 1);
	SET(GetVCRTraceInterface, 2);
	SET(GetMode, 3);
	SET(SetEnabled, 4);
	SET(SyncToken, 5);
	SET(Hook_Sys_FloatTime, 6);
	SET(Hook_PeekMessage, 7);
	SET(Hook_RecordGameMsg, 8);
	SET(Hook_RecordEndGameMsg, 9);
	SET(Hook_PlaybackGameMsg, 10);
	SET(Hook_recvfrom, 11);
	SET(Hook_GetCursorPos, 12);
	SET(Hook_ScreenToClient, 13);
	SET(Hook_Cmd_Exec, 14);
	SET(Hook_GetCommandLine, 15);
	SET(Hook_RegOpenKeyEx, 16);
	SET(Hook_RegSetValueEx, 17);
	SET(Hook_RegQueryValueEx, 18);
	SET(Hook_RegCreateKeyEx, 19);
	SET(Hook_RegCloseKey, 20);
	SET(Hook_GetNumberOfConsoleInputEvents, 21);
	SET(Hook_ReadConsoleInput, 22);
	SET(Hook_LocalTime, 23);
	SET(Hook_GetKeyState, 24);
	SET(Hook_recv, 25);
	SET(Hook_send, 26);
	SET(GenericRecord, 27);
	SET(GenericPlayback, 28);
	SET(GenericValue, 29);
	SET(GetPercentCompleted, 30);
	SET(Hook_CreateThread, 31);
	SET(Hook_WaitForSingleObject, 32);
	SET(Hook_EnterCriticalSection, 33);
	SET(Hook_Time, 34);
	SET(GenericString, 35);
	SET(GenericValueVerify, 36);
	SET(Hook_WaitForMultipleObjects, 37);
#undef SET
	// The rows share one shape, so they are computed: entry 3 lies at 12 with 4-byte pointers and
	// at 24 with 8-byte ones.
	std::vector<FieldRow> rows;
	for (int index = 0; index < 38; ++index)
		rows.push_back({"entry", 4 * index, 4 * index, 8 * index, sizeof(void *), Bits(fake(index))});
	// 38 pointers take 152 bytes at 4 bytes each and 304 at 8, so the size leaves no room for a
	// further entry or for padding.
	CheckFields(&table, sizeof(table), {152, 152, 304}, rows);
}

// InterfaceReg ---------------------------------------------------------------------------

void *Instantiate()
{
	return kA;
}

TEST(PlatformLayout, InterfaceRegFields)
{
	// Read before the new entry is made, because its constructor puts it at the head of the
	// module's real chain. The old head is both the expected m_pNext and the value to restore.
	InterfaceReg *pHead = InterfaceReg::s_pInterfaceRegs;
	InterfaceReg reg(Instantiate, "LayoutProbe001");
	CheckFields(&reg, sizeof(reg), {12, 12, 24},
		{{"m_CreateFn", 0, 0, 0, sizeof(void *), Bits(reinterpret_cast<void *>(Instantiate))},
			{"m_pName", 4, 4, 8, sizeof(void *), Bits(reg.m_pName)},
			{"m_pNext", 8, 8, 16, sizeof(void *), Bits(pHead)}});
	// The entry is a local. Without this line the chain would start at a dead object, and the next
	// lookup by name would walk into it.
	InterfaceReg::s_pInterfaceRegs = pHead;
}

// IServerPluginCallbacks -----------------------------------------------------------------

class RecordingPlugin : public IServerPluginCallbacks
{
public:
	// The two factories are function pointers and are printed through a cast to a data pointer.
	// The row passes kA and kB for them, so they must not be called.
	bool SDK_THISCALL Load(CreateInterfaceFn a, CreateInterfaceFn b) override
	{
		Note("Load " + Str(reinterpret_cast<void *>(a)) + " " + Str(reinterpret_cast<void *>(b)));
		return true;
	}
	void SDK_THISCALL Unload() override { Note("Unload"); }
	void SDK_THISCALL Pause() override { Note("Pause"); }
	void SDK_THISCALL UnPause() override { Note("UnPause"); }
	// Writes no note of its own. The row notes the returned text instead, so "described" is the
	// whole expected sequence.
	const char *SDK_THISCALL GetPluginDescription() override { return "described"; }
	void SDK_THISCALL LevelInit(const char *pMapName) override { Note(std::string("LevelInit ") + pMapName); }
	void SDK_THISCALL ServerActivate(edict_t *p, int count, int max) override
	{
		Note("ServerActivate " + Str(p) + " " + std::to_string(count) + " " + std::to_string(max));
	}
	void SDK_THISCALL GameFrame(bool simulating) override { Note("GameFrame " + std::to_string(simulating)); }
	void SDK_THISCALL LevelShutdown() override { Note("LevelShutdown"); }
	void SDK_THISCALL ClientActive(edict_t *p) override { Note("ClientActive " + Str(p)); }
	void SDK_THISCALL ClientDisconnect(edict_t *p) override { Note("ClientDisconnect " + Str(p)); }
	void SDK_THISCALL ClientPutInServer(edict_t *p, const char *name) override
	{
		Note("ClientPutInServer " + Str(p) + " " + name);
	}
	void SDK_THISCALL SetCommandClient(int index) override { Note("SetCommandClient " + std::to_string(index)); }
	void SDK_THISCALL ClientSettingsChanged(edict_t *p) override { Note("ClientSettingsChanged " + Str(p)); }
	// Reads the flag behind allow and the text in reject, unlike the edict pointer, which is only
	// printed. The row therefore passes real storage for these two.
	PLUGIN_RESULT SDK_THISCALL ClientConnect(
		bool *allow, edict_t *p, const char *name, const char *address, char *reject, int maxlen) override
	{
		Note("ClientConnect " + std::to_string(*allow) + " " + Str(p) + " " + name + " " + address + " " + reject +
			" " + std::to_string(maxlen));
		// The table expects this result as 2, and PLUGIN_OVERRIDE from ClientCommand as 1. Writing
		// the numbers there checks the enum values along with the slots.
		return PLUGIN_STOP;
	}
	PLUGIN_RESULT SDK_THISCALL ClientCommand(edict_t *p) override
	{
		Note("ClientCommand " + Str(p));
		return PLUGIN_OVERRIDE;
	}
	PLUGIN_RESULT SDK_THISCALL NetworkIDValidated(const char *user, const char *id) override
	{
		Note(std::string("NetworkIDValidated ") + user + " " + id);
		return PLUGIN_STOP;
	}
	void SDK_THISCALL OnQueryCvarValueFinished(QueryCvarCookie_t cookie, edict_t *p, EQueryCvarValueStatus status,
		const char *name, const char *value) override
	{
		Note("OnQueryCvarValueFinished " + std::to_string(cookie) + " " + Str(p) + " " + std::to_string(status) + " " +
			name + " " + value);
	}
};

// The row functions capture nothing, so storage they pass by address has to live at namespace
// scope.
bool g_bAllow = true;
// The size matches the length of 8 that the row passes as maxlen.
char g_szReject[8] = "no";

const std::vector<SlotRow> kServerPluginSlots = {
	{0, 0, [](void *p, int i) { Note(Returned(Call<bool>(p, i, kA, kB))); }, {"Load " + sA + " " + sB, "-> 1"}},
	{1, 1, [](void *p, int i) { Call<void>(p, i); }, {"Unload"}},
	{2, 2, [](void *p, int i) { Call<void>(p, i); }, {"Pause"}},
	{3, 3, [](void *p, int i) { Call<void>(p, i); }, {"UnPause"}},
	{4, 4, [](void *p, int i) { Note(Call<const char *>(p, i)); }, {"described"}},
	{5, 5, [](void *p, int i) { Call<void>(p, i, "de_dust"); }, {"LevelInit de_dust"}},
	{6, 6, [](void *p, int i) { Call<void>(p, i, kEdict, 7, 16); }, {"ServerActivate " + sEdict + " 7 16"}},
	{7, 7, [](void *p, int i) { Call<void>(p, i, true); }, {"GameFrame 1"}},
	{8, 8, [](void *p, int i) { Call<void>(p, i); }, {"LevelShutdown"}},
	{9, 9, [](void *p, int i) { Call<void>(p, i, kEdict); }, {"ClientActive " + sEdict}},
	{10, 10, [](void *p, int i) { Call<void>(p, i, kEdict); }, {"ClientDisconnect " + sEdict}},
	{11, 11, [](void *p, int i) { Call<void>(p, i, kEdict, "player"); }, {"ClientPutInServer " + sEdict + " player"}},
	{12, 12, [](void *p, int i) { Call<void>(p, i, -1); }, {"SetCommandClient -1"}},
	{13, 13, [](void *p, int i) { Call<void>(p, i, kEdict); }, {"ClientSettingsChanged " + sEdict}},
	{14, 14,
		[](void *p, int i) { Note(Returned(Call<int>(p, i, &g_bAllow, kEdict, "n", "1.2.3.4:5", g_szReject, 8))); },
		{"ClientConnect 1 " + sEdict + " n 1.2.3.4:5 no 8", "-> 2"}},
	{15, 15, [](void *p, int i) { Note(Returned(Call<int>(p, i, kEdict))); }, {"ClientCommand " + sEdict, "-> 1"}},
	{16, 16, [](void *p, int i) { Note(Returned(Call<int>(p, i, "user", "STEAM_0"))); },
		{"NetworkIDValidated user STEAM_0", "-> 2"}},
	{17, 17, [](void *p, int i) { Call<void>(p, i, 9, kEdict, 3, "name", "value"); },
		{"OnQueryCvarValueFinished 9 " + sEdict + " 3 name value"}},
};

TEST(PlatformLayout, ServerPluginCallbacksEighteenSlots)
{
	RecordingPlugin plugin;
	CheckSlots(static_cast<IServerPluginCallbacks *>(&plugin), kServerPluginSlots);
}

// IGameEventListener ---------------------------------------------------------------------

class RecordingListener : public IGameEventListener
{
public:
	void SDK_THISCALL FireGameEvent(KeyValues *event) override { Note("FireGameEvent " + Str(event)); }
};

TEST(PlatformLayout, GameEventListenerEventAfterTheDestructor)
{
	RecordingListener listener;
	// The virtual destructor comes first. It takes one slot on Windows and two on Linux, so the
	// event is at 1 there and at 2 here. The row lists only the event, because calling a
	// destructor slot would destroy the listener.
	CheckSlots(static_cast<IGameEventListener *>(&listener),
		{{1, 2, [](void *p, int i) { Call<void>(p, i, kA); }, {"FireGameEvent " + sA}}});
}

// ISmmPlugin -----------------------------------------------------------------------------

class RecordingSmmPlugin : public ISmmPlugin
{
public:
	// Leaves no note, so its row holds nothing but the result, which must be 10.
	int SDK_THISCALL GetApiVersion() override { return PLAPI_VERSION; }
	bool SDK_THISCALL Load(PluginId id, ISmmAPI *ismm, char *error, size_t maxlength, bool late) override
	{
		Note("Load " + std::to_string(id) + " " + Str(ismm) + " " + error + " " + std::to_string(maxlength) + " " +
			std::to_string(late));
		return true;
	}
	// This method and the three after it share a signature, so the name in the note tells them
	// apart. Their rows also pass different lengths, 16 to 19, to show that each call's own
	// argument arrived.
	bool SDK_THISCALL QueryRunning(char *, size_t maxlength) override { return Noted("QueryRunning", maxlength); }
	bool SDK_THISCALL Unload(char *, size_t maxlength) override { return Noted("Unload", maxlength); }
	bool SDK_THISCALL Pause(char *, size_t maxlength) override { return Noted("Pause", maxlength); }
	// Negated so that one of these slots returns false. Its row expects "-> 0", which a caller
	// that misread the bool as always set would not produce.
	bool SDK_THISCALL Unpause(char *, size_t maxlength) override { return !Noted("Unpause", maxlength); }
	const char *SDK_THISCALL GetAuthor() override { return "author"; }
	const char *SDK_THISCALL GetName() override { return "name"; }
	const char *SDK_THISCALL GetDescription() override { return "description"; }
	const char *SDK_THISCALL GetURL() override { return "url"; }
	const char *SDK_THISCALL GetLicense() override { return "license"; }
	const char *SDK_THISCALL GetVersion() override { return "version"; }
	const char *SDK_THISCALL GetDate() override { return "date"; }
	const char *SDK_THISCALL GetLogTag() override { return "logtag"; }
	void SDK_THISCALL AllPluginsLoaded() override { Note("AllPluginsLoaded"); }

private:
	static bool Noted(const char *pName, size_t maxlength)
	{
		// The inner parentheses build a std::string first. Without them the expression would start
		// by adding two plain character pointers, which does not compile.
		Note(pName + (" " + std::to_string(maxlength)));
		return true;
	}
};

// Real storage, because Load prints the text in it. The 16 that the row passes is its size.
char g_szError[16] = "err";

// Shared by the rows for slots that take no argument and return text. The text is noted as it is,
// without the arrow that Returned puts in front.
void TextSlot(void *p, int i)
{
	Note(Call<const char *>(p, i));
}

// The destructor follows GetApiVersion. It fills slot 1 on Windows and slots 1 and 2 on Linux, so
// from Load on the Linux number is one higher: 2 and 3, up to 15 and 16. The destructor's own
// slots have no row, since calling them would destroy the plugin the later rows need.
const std::vector<SlotRow> kSmmPluginSlots = {
	{0, 0, [](void *p, int i) { Note(Returned(Call<int>(p, i))); }, {"-> 10"}},
	{2, 3, [](void *p, int i) { Note(Returned(Call<bool>(p, i, 4, kA, g_szError, size_t{16}, true))); },
		{"Load 4 " + sA + " err 16 1", "-> 1"}},
	{3, 4, [](void *p, int i) { Note(Returned(Call<bool>(p, i, g_szError, size_t{16}))); },
		{"QueryRunning 16", "-> 1"}},
	{4, 5, [](void *p, int i) { Note(Returned(Call<bool>(p, i, g_szError, size_t{17}))); }, {"Unload 17", "-> 1"}},
	{5, 6, [](void *p, int i) { Note(Returned(Call<bool>(p, i, g_szError, size_t{18}))); }, {"Pause 18", "-> 1"}},
	{6, 7, [](void *p, int i) { Note(Returned(Call<bool>(p, i, g_szError, size_t{19}))); }, {"Unpause 19", "-> 0"}},
	{7, 8, TextSlot, {"author"}},
	{8, 9, TextSlot, {"name"}},
	{9, 10, TextSlot, {"description"}},
	{10, 11, TextSlot, {"url"}},
	{11, 12, TextSlot, {"license"}},
	{12, 13, TextSlot, {"version"}},
	{13, 14, TextSlot, {"date"}},
	{14, 15, TextSlot, {"logtag"}},
	{15, 16, [](void *p, int i) { Call<void>(p, i); }, {"AllPluginsLoaded"}},
};

TEST(PlatformLayout, SmmPluginSixteenSlotsAroundTheDestructor)
{
	RecordingSmmPlugin plugin;
	CheckSlots(static_cast<ISmmPlugin *>(&plugin), kSmmPluginSlots);
}

// ISmmAPI --------------------------------------------------------------------------------

class RecordingSmmApi : public ISmmAPI
{
public:
	// Declared without SDK_THISCALL because a function with variable arguments needs the caller to
	// clean up the stack. On 32-bit Windows the object pointer then travels on the stack and not
	// in a register, so such slots need their own way of being called.
	void LogMsg(ISmmPlugin *pl, const char *pFormat, ...) override
	{
		va_list args;
		va_start(args, pFormat);
		Note("LogMsg " + Str(pl) + " " + Formatted(pFormat, args));
		va_end(args);
	}
	// The flag is noted along with the name, and the rows alternate between true and false so that
	// both values are seen to arrive.
	CreateInterfaceFn SDK_THISCALL engineFactory(bool syn) override { return Factory("engineFactory", syn); }
	CreateInterfaceFn SDK_THISCALL physicsFactory(bool syn) override { return Factory("physicsFactory", syn); }
	CreateInterfaceFn SDK_THISCALL fileSystemFactory(bool syn) override { return Factory("fileSystemFactory", syn); }
	CreateInterfaceFn SDK_THISCALL serverFactory(bool syn) override { return Factory("serverFactory", syn); }
	CGlobalVars *SDK_THISCALL pGlobals() override
	{
		Note("pGlobals");
		// A made-up address under the expected type. The row compares it and does not look inside.
		return static_cast<CGlobalVars *>(kB);
	}
	void SDK_THISCALL SetLastMetaReturn(META_RES res) override { Note("SetLastMetaReturn " + std::to_string(res)); }
	META_RES SDK_THISCALL GetLastMetaReturn() override
	{
		Note("GetLastMetaReturn");
		// The row expects the number 3, which pins the value of this enum constant as well as the
		// slot.
		return MRES_SUPERCEDE;
	}
	IConCommandBaseAccessor *SDK_THISCALL GetCvarBaseAccessor() override
	{
		Note("GetCvarBaseAccessor");
		return static_cast<IConCommandBaseAccessor *>(kB);
	}
	bool SDK_THISCALL RegisterConCmdBase(ISmmPlugin *plugin, ConCommandBase *pCommand) override
	{
		Note("RegisterConCmdBase " + Str(plugin) + " " + Str(pCommand));
		return true;
	}
	void SDK_THISCALL UnregisterConCmdBase(ISmmPlugin *plugin, ConCommandBase *pCommand) override
	{
		Note("UnregisterConCmdBase " + Str(plugin) + " " + Str(pCommand));
	}
	void SDK_THISCALL ConPrint(const char *pText) override { Note(std::string("ConPrint ") + pText); }
	void ConPrintf(const char *pFormat, ...) override
	{
		va_list args;
		va_start(args, pFormat);
		Note("ConPrintf " + Formatted(pFormat, args));
		va_end(args);
	}
	bool SDK_THISCALL RemotePrintingAvailable() override
	{
		Note("RemotePrintingAvailable");
		return true;
	}
	// Four different values, so two references in the wrong order would show. The row expects "1:5
	// 10:7".
	void SDK_THISCALL GetApiVersions(int &major, int &minor, int &plvers, int &plmin) override
	{
		Note("GetApiVersions");
		major = 1, minor = 5, plvers = 10, plmin = 7;
	}
	void SDK_THISCALL GetShVersions(int &shvers, int &shimpl) override
	{
		Note("GetShVersions");
		shvers = 4, shimpl = 4;
	}
	void SDK_THISCALL AddListener(ISmmPlugin *plugin, IMetamodListener *pListener) override
	{
		Note("AddListener " + Str(plugin) + " " + Str(pListener));
	}
	void *SDK_THISCALL MetaFactory(const char *iface, int *ret, PluginId *id) override
	{
		// The return code and the id are printed as addresses and not filled in, because the row
		// passes kA and kB for them.
		Note(std::string("MetaFactory ") + iface + " " + Str(ret) + " " + Str(id));
		return kB;
	}
	int SDK_THISCALL FormatIface(char *buffer, unsigned int maxlength) override
	{
		// Only the buffer's address is noted. The row passes kA, so writing a name into it would
		// hit memory that is not there.
		Note("FormatIface " + Str(buffer) + " " + std::to_string(maxlength));
		return 3;
	}
	void *SDK_THISCALL InterfaceSearch(CreateInterfaceFn fn, const char *iface, int max, int *ret) override
	{
		Note("InterfaceSearch " + Str(reinterpret_cast<void *>(fn)) + " " + iface + " " + std::to_string(max) + " " +
			Str(ret));
		return kB;
	}
	const char *SDK_THISCALL GetBaseDir() override { return "basedir"; }
	// Three fixed parameters come before the variable ones, and va_start has to name the last of
	// them. The formatted path goes into the note and not into the buffer, which is a made-up
	// address in the row.
	void PathFormat(char *buffer, size_t len, const char *pFormat, ...) override
	{
		va_list args;
		va_start(args, pFormat);
		Note("PathFormat " + Str(buffer) + " " + std::to_string(len) + " " + Formatted(pFormat, args));
		va_end(args);
	}
	void ClientConPrintf(edict_t *client, const char *pFormat, ...) override
	{
		va_list args;
		va_start(args, pFormat);
		Note("ClientConPrintf " + Str(client) + " " + Formatted(pFormat, args));
		va_end(args);
	}
	void *SDK_THISCALL VInterfaceMatch(CreateInterfaceFn fn, const char *iface, int min) override
	{
		Note("VInterfaceMatch " + Str(reinterpret_cast<void *>(fn)) + " " + iface + " " + std::to_string(min));
		return kB;
	}
	void SDK_THISCALL EnableVSPListener() override { Note("EnableVSPListener"); }
	int SDK_THISCALL GetGameDLLVersion() override
	{
		Note("GetGameDLLVersion");
		return 6;
	}
	int SDK_THISCALL GetUserMessageCount() override
	{
		Note("GetUserMessageCount");
		return 20;
	}
	int SDK_THISCALL FindUserMessage(const char *name, int *size) override
	{
		Note(std::string("FindUserMessage ") + name + " " + Str(size));
		return 4;
	}
	// Notes the index and the address, then returns text that the row notes after it. The expected
	// sequence therefore has two entries.
	const char *SDK_THISCALL GetUserMessage(int index, int *size) override
	{
		Note("GetUserMessage " + std::to_string(index) + " " + Str(size));
		return "SayText";
	}

private:
	// Returns kB dressed as a function pointer. The four factory rows compare the address only;
	// calling it would jump to nowhere.
	static CreateInterfaceFn Factory(const char *pName, bool syn)
	{
		Note(pName + (" " + std::to_string(syn)));
		return reinterpret_cast<CreateInterfaceFn>(kB);
	}
};

// Receives what slots 14 and 15 write through their references. Both rows use the first two
// elements, so each has to read them right after its own call.
int g_nOut[4];

// No destructor and no overloads: the same numbers on both ABIs. 0, 12, 21, 22 are variadic.
const std::vector<SlotRow> kSmmApiSlots = {
	{0, 0, [](void *p, int i) { Variadic<void, void *, const char *>::Call(p, i, kA, "%d-%s", 5, "x"); },
		{"LogMsg " + sA + " 5-x"}},
	{1, 1, [](void *p, int i) { Note(Returned(Call<void *>(p, i, true))); }, {"engineFactory 1", "-> " + sB}},
	{2, 2, [](void *p, int i) { Note(Returned(Call<void *>(p, i, false))); }, {"physicsFactory 0", "-> " + sB}},
	{3, 3, [](void *p, int i) { Note(Returned(Call<void *>(p, i, true))); }, {"fileSystemFactory 1", "-> " + sB}},
	{4, 4, [](void *p, int i) { Note(Returned(Call<void *>(p, i, false))); }, {"serverFactory 0", "-> " + sB}},
	{5, 5, [](void *p, int i) { Note(Returned(Call<void *>(p, i))); }, {"pGlobals", "-> " + sB}},
	{6, 6, [](void *p, int i) { Call<void>(p, i, 2); }, {"SetLastMetaReturn 2"}},
	{7, 7, [](void *p, int i) { Note(Returned(Call<int>(p, i))); }, {"GetLastMetaReturn", "-> 3"}},
	{8, 8, [](void *p, int i) { Note(Returned(Call<void *>(p, i))); }, {"GetCvarBaseAccessor", "-> " + sB}},
	{9, 9, [](void *p, int i) { Note(Returned(Call<bool>(p, i, kA, kB))); },
		{"RegisterConCmdBase " + sA + " " + sB, "-> 1"}},
	{10, 10, [](void *p, int i) { Call<void>(p, i, kA, kB); }, {"UnregisterConCmdBase " + sA + " " + sB}},
	{11, 11, [](void *p, int i) { Call<void>(p, i, "plain\n"); }, {"ConPrint plain\n"}},
	{12, 12, [](void *p, int i) { CallVariadic<void>(p, i, " %d.%d.%d.%d\t|\t%d\n", 10, 0, 0, 1, -5); },
		{"ConPrintf  10.0.0.1\t|\t-5\n"}},
	{13, 13, [](void *p, int i) { Note(Returned(Call<bool>(p, i))); }, {"RemotePrintingAvailable", "-> 1"}},
	{14, 14,
		[](void *p, int i) {
			Call<void>(p, i, &g_nOut[0], &g_nOut[1], &g_nOut[2], &g_nOut[3]);
			// Noted after the call returns, so it follows the slot's own "GetApiVersions" entry in
			// the sequence.
			Note(std::to_string(g_nOut[0]) + ":" + std::to_string(g_nOut[1]) + " " + std::to_string(g_nOut[2]) + ":" +
				std::to_string(g_nOut[3]));
		},
		{"GetApiVersions", "1:5 10:7"}},
	{15, 15,
		[](void *p, int i) {
			Call<void>(p, i, &g_nOut[0], &g_nOut[1]);
			Note(std::to_string(g_nOut[0]) + ":" + std::to_string(g_nOut[1]));
		},
		{"GetShVersions", "4:4"}},
	{16, 16, [](void *p, int i) { Call<void>(p, i, kA, kB); }, {"AddListener " + sA + " " + sB}},
	{17, 17, [](void *p, int i) { Note(Returned(Call<void *>(p, i, "iface", kA, kB))); },
		{"MetaFactory iface " + sA + " " + sB, "-> " + sB}},
	{18, 18, [](void *p, int i) { Note(Returned(Call<int>(p, i, kA, 64u))); }, {"FormatIface " + sA + " 64", "-> 3"}},
	{19, 19, [](void *p, int i) { Note(Returned(Call<void *>(p, i, kA, "iface", 99, kB))); },
		{"InterfaceSearch " + sA + " iface 99 " + sB, "-> " + sB}},
	{20, 20, [](void *p, int i) { Note(Call<const char *>(p, i)); }, {"basedir"}},
	{21, 21,
		[](void *p, int i) {
			// The template arguments after the result type spell out the fixed parameters. What
			// follows them in the call, "dir" and 3 here, goes through the ellipsis and comes out
			// as "dir/3".
			Variadic<void, void *, size_t, const char *>::Call(p, i, kA, size_t{260}, "%s/%d", "dir", 3);
		},
		{"PathFormat " + sA + " 260 dir/3"}},
	{22, 22, [](void *p, int i) { Variadic<void, edict_t *, const char *>::Call(p, i, kEdict, "hi %s", "you"); },
		{"ClientConPrintf " + sEdict + " hi you"}},
	{23, 23, [](void *p, int i) { Note(Returned(Call<void *>(p, i, kA, "iface", -1))); },
		{"VInterfaceMatch " + sA + " iface -1", "-> " + sB}},
	{24, 24, [](void *p, int i) { Call<void>(p, i); }, {"EnableVSPListener"}},
	{25, 25, [](void *p, int i) { Note(Returned(Call<int>(p, i))); }, {"GetGameDLLVersion", "-> 6"}},
	{26, 26, [](void *p, int i) { Note(Returned(Call<int>(p, i))); }, {"GetUserMessageCount", "-> 20"}},
	{27, 27, [](void *p, int i) { Note(Returned(Call<int>(p, i, "SayText", kA))); },
		{"FindUserMessage SayText " + sA, "-> 4"}},
	{28, 28, [](void *p, int i) { Note(Call<const char *>(p, i, 4, kA)); }, {"GetUserMessage 4 " + sA, "SayText"}},
};

TEST(PlatformLayout, SmmApiTwentyNineSlots)
{
	RecordingSmmApi api;
	// The cast gives CheckSlots the ISmmAPI part of the object, where the table with these indexes
	// begins.
	CheckSlots(static_cast<ISmmAPI *>(&api), kSmmApiSlots);
}

// IVEngineServer ---------------------------------------------------------------------------

// The slots the modules call and one of each kind of signature and convention: const,
// float arguments and results, an enum, a reference, and the three variadic (cdecl) slots.
class RecordingEngineServer : public IVEngineServer
{
public:
	void SDK_THISCALL ChangeLevel(const char *s1, const char *s2) override
	{
		Note(std::string("ChangeLevel ") + s1 + " " + s2);
	}
	bool SDK_THISCALL IsDedicatedServer() override
	{
		Note("IsDedicatedServer");
		return true;
	}
	bool SDK_THISCALL IsModelPrecached(const char *s) const override
	{
		Note(std::string("IsModelPrecached ") + s);
		return true;
	}
	void SDK_THISCALL EmitAmbientSound(int entindex, const Vector &pos, const char *samp, float vol,
		soundlevel_t soundlevel, int fFlags, int pitch, float delay) override
	{
		Note("EmitAmbientSound " + std::to_string(entindex) + " " + Str(&pos) + " " + samp + " " + std::to_string(vol) +
			" " + std::to_string(static_cast<int>(soundlevel)) + " " + std::to_string(fFlags) + " " +
			std::to_string(pitch) + " " + std::to_string(delay));
	}
	float SDK_THISCALL SentenceLength(int index) override
	{
		Note("SentenceLength " + std::to_string(index));
		return 2.5f;
	}
	void ClientCommand(edict_t *pEdict, const char *pFormat, ...) override
	{
		va_list args;
		va_start(args, pFormat);
		Note("ClientCommand " + Str(pEdict) + " " + Formatted(pFormat, args));
		va_end(args);
	}
	void Con_NPrintf(int pos, const char *pFormat, ...) override
	{
		va_list args;
		va_start(args, pFormat);
		Note("Con_NPrintf " + std::to_string(pos) + " " + Formatted(pFormat, args));
		va_end(args);
	}
	void Con_NXPrintf(const struct con_nprint_s *info, const char *pFormat, ...) override
	{
		va_list args;
		va_start(args, pFormat);
		Note("Con_NXPrintf " + Str(info) + " " + Formatted(pFormat, args));
		va_end(args);
	}
	float SDK_THISCALL Time() override
	{
		Note("Time");
		return 12.25f;
	}
	void SDK_THISCALL GetGameDir(char *pGetDir, int maxlength) override
	{
		Note("GetGameDir " + std::to_string(maxlength));
		std::snprintf(pGetDir, static_cast<size_t>(maxlength), "%s", "C:/srv/mod");
	}
	void SDK_THISCALL PlaybackTempEntity(
		IRecipientFilter &filter, float delay, const void *pSender, const SendTable *pST, int classID) override
	{
		Note("PlaybackTempEntity " + Str(&filter) + " " + std::to_string(delay) + " " + Str(pSender) + " " + Str(pST) +
			" " + std::to_string(classID));
	}
	QueryCvarCookie_t SDK_THISCALL StartQueryCvarValue(edict_t *pPlayer, const char *pName) override
	{
		Note("StartQueryCvarValue " + Str(pPlayer) + " " + pName);
		return 41;
	}
	INetChannelInfo *SDK_THISCALL GetPlayerNetInfo(int playerIndex) override
	{
		Note("GetPlayerNetInfo " + std::to_string(playerIndex));
		return static_cast<INetChannelInfo *>(kB);
	}
};

// As large as the 64 that the row passes, which is the limit GetGameDir writes within.
char g_szGameDir[64];

// No destructor and no overloads: the same numbers on both ABIs.
const std::vector<SlotRow> kEngineServerSlots = {
	{0, 0, [](void *p, int i) { Call<void>(p, i, "de_dust", "landmark"); }, {"ChangeLevel de_dust landmark"}},
	{2, 2, [](void *p, int i) { Note(Returned(Call<bool>(p, i))); }, {"IsDedicatedServer", "-> 1"}},
	{8, 8, [](void *p, int i) { Note(Returned(Call<bool>(p, i, "m.mdl"))); }, {"IsModelPrecached m.mdl", "-> 1"}},
	{27, 27, [](void *p, int i) { Call<void>(p, i, 3, kA, "s.wav", 0.5f, 75, 4, 100, 1.5f); },
		{"EmitAmbientSound 3 " + sA + " s.wav 0.500000 75 4 100 1.500000"}},
	{35, 35, [](void *p, int i) { Note(std::to_string(Call<float>(p, i, 6))); }, {"SentenceLength 6", "2.500000"}},
	{38, 38, [](void *p, int i) { Variadic<void, edict_t *, const char *>::Call(p, i, kEdict, "say %s %d", "hi", 2); },
		{"ClientCommand " + sEdict + " say hi 2"}},
	{46, 46, [](void *p, int i) { Variadic<void, int, const char *>::Call(p, i, 5, "line %d", 9); },
		{"Con_NPrintf 5 line 9"}},
	{47, 47, [](void *p, int i) { Variadic<void, void *, const char *>::Call(p, i, kA, "x%sx", "y"); },
		{"Con_NXPrintf " + sA + " xyx"}},
	{20, 20, [](void *p, int i) { Note(Returned(Call<void *>(p, i, 7))); }, {"GetPlayerNetInfo 7", "-> " + sB}},
	{52, 52, [](void *p, int i) { Note(std::to_string(Call<float>(p, i))); }, {"Time", "12.250000"}},
	{54, 54,
		[](void *p, int i) {
			Call<void>(p, i, g_szGameDir, 64);
			Note(g_szGameDir);
		},
		{"GetGameDir 64", "C:/srv/mod"}},
	{64, 64, [](void *p, int i) { Call<void>(p, i, kA, 0.25f, kB, kA, 17); },
		{"PlaybackTempEntity " + sA + " 0.250000 " + sB + " " + sA + " 17"}},
	{99, 99, [](void *p, int i) { Note(Returned(Call<int>(p, i, kEdict, "sv_cheats"))); },
		{"StartQueryCvarValue " + sEdict + " sv_cheats", "-> 41"}},
};

TEST(PlatformLayout, EngineServerSlotsOfEachKind)
{
	RecordingEngineServer engine;
	CheckSlots(static_cast<IVEngineServer *>(&engine), kEngineServerSlots);
}

// INetChannelInfo --------------------------------------------------------------------------

// Each slot notes its name and arguments and answers with a value of its own, so that a
// neighbour's answer shows.
class RecordingNetChannel : public INetChannelInfo
{
public:
	const char *SDK_THISCALL GetName() const override { return Noted("GetName", "channel"); }
	const char *SDK_THISCALL GetAddress() const override { return Noted("GetAddress", "192.0.2.7:27005"); }
	float SDK_THISCALL GetTime() const override { return Noted("GetTime", 2.0f); }
	float SDK_THISCALL GetTimeConnected() const override { return Noted("GetTimeConnected", 3.0f); }
	int SDK_THISCALL GetBufferSize() const override { return Noted("GetBufferSize", 4); }
	int SDK_THISCALL GetDataRate() const override { return Noted("GetDataRate", 5); }
	bool SDK_THISCALL IsLoopback() const override { return Noted("IsLoopback", true); }
	bool SDK_THISCALL IsTimingOut() const override { return Noted("IsTimingOut", true); }
	bool SDK_THISCALL IsPlayback() const override { return Noted("IsPlayback", true); }
	float SDK_THISCALL GetLatency(int flow) const override { return Noted("GetLatency", flow, 9.0f); }
	float SDK_THISCALL GetAvgLatency(int flow) const override { return Noted("GetAvgLatency", flow, 10.0f); }
	float SDK_THISCALL GetAvgLoss(int flow) const override { return Noted("GetAvgLoss", flow, 11.0f); }
	float SDK_THISCALL GetAvgChoke(int flow) const override { return Noted("GetAvgChoke", flow, 12.0f); }
	float SDK_THISCALL GetAvgData(int flow) const override { return Noted("GetAvgData", flow, 13.0f); }
	float SDK_THISCALL GetAvgPackets(int flow) const override { return Noted("GetAvgPackets", flow, 14.0f); }
	int SDK_THISCALL GetTotalData(int flow) const override { return Noted("GetTotalData", flow, 15); }
	int SDK_THISCALL GetSequenceNr(int flow) const override { return Noted("GetSequenceNr", flow, 16); }
	bool SDK_THISCALL IsValidPacket(int flow, int frame) const override
	{
		Note("IsValidPacket " + std::to_string(flow) + " " + std::to_string(frame));
		return true;
	}
	float SDK_THISCALL GetPacketTime(int flow, int frame) const override
	{
		Note("GetPacketTime " + std::to_string(flow) + " " + std::to_string(frame));
		return 18.0f;
	}
	int SDK_THISCALL GetPacketBytes(int flow, int frame, int group) const override
	{
		Note("GetPacketBytes " + std::to_string(flow) + " " + std::to_string(frame) + " " + std::to_string(group));
		return 19;
	}
	bool SDK_THISCALL GetStreamProgress(int flow, int *received, int *total) const override
	{
		Note("GetStreamProgress " + std::to_string(flow) + " " + Str(received) + " " + Str(total));
		return true;
	}
	float SDK_THISCALL GetTimeSinceLastReceived() const override { return Noted("GetTimeSinceLastReceived", 21.0f); }

private:
	template <typename T> static T Noted(const char *pName, T value)
	{
		Note(pName);
		return value;
	}
	template <typename T> static T Noted(const char *pName, int flow, T value)
	{
		Note(std::string(pName) + " " + std::to_string(flow));
		return value;
	}
};

std::string Text(const char *p)
{
	return p;
}

// No destructor and no overloads: the same numbers on both ABIs, all thiscall on Windows.
const std::vector<SlotRow> kNetChannelSlots = {
	{0, 0, [](void *p, int i) { Note(Text(Call<const char *>(p, i))); }, {"GetName", "channel"}},
	{1, 1, [](void *p, int i) { Note(Text(Call<const char *>(p, i))); }, {"GetAddress", "192.0.2.7:27005"}},
	{2, 2, [](void *p, int i) { Note(std::to_string(Call<float>(p, i))); }, {"GetTime", "2.000000"}},
	{3, 3, [](void *p, int i) { Note(std::to_string(Call<float>(p, i))); }, {"GetTimeConnected", "3.000000"}},
	{4, 4, [](void *p, int i) { Note(Returned(Call<int>(p, i))); }, {"GetBufferSize", "-> 4"}},
	{5, 5, [](void *p, int i) { Note(Returned(Call<int>(p, i))); }, {"GetDataRate", "-> 5"}},
	{6, 6, [](void *p, int i) { Note(Returned(Call<bool>(p, i))); }, {"IsLoopback", "-> 1"}},
	{7, 7, [](void *p, int i) { Note(Returned(Call<bool>(p, i))); }, {"IsTimingOut", "-> 1"}},
	{8, 8, [](void *p, int i) { Note(Returned(Call<bool>(p, i))); }, {"IsPlayback", "-> 1"}},
	{9, 9, [](void *p, int i) { Note(std::to_string(Call<float>(p, i, FLOW_INCOMING))); },
		{"GetLatency 1", "9.000000"}},
	{10, 10, [](void *p, int i) { Note(std::to_string(Call<float>(p, i, FLOW_OUTGOING))); },
		{"GetAvgLatency 0", "10.000000"}},
	{11, 11, [](void *p, int i) { Note(std::to_string(Call<float>(p, i, 1))); }, {"GetAvgLoss 1", "11.000000"}},
	{12, 12, [](void *p, int i) { Note(std::to_string(Call<float>(p, i, 1))); }, {"GetAvgChoke 1", "12.000000"}},
	{13, 13, [](void *p, int i) { Note(std::to_string(Call<float>(p, i, 0))); }, {"GetAvgData 0", "13.000000"}},
	{14, 14, [](void *p, int i) { Note(std::to_string(Call<float>(p, i, 1))); }, {"GetAvgPackets 1", "14.000000"}},
	{15, 15, [](void *p, int i) { Note(Returned(Call<int>(p, i, 0))); }, {"GetTotalData 0", "-> 15"}},
	{16, 16, [](void *p, int i) { Note(Returned(Call<int>(p, i, 1))); }, {"GetSequenceNr 1", "-> 16"}},
	{17, 17, [](void *p, int i) { Note(Returned(Call<bool>(p, i, 1, 17))); }, {"IsValidPacket 1 17", "-> 1"}},
	{18, 18, [](void *p, int i) { Note(std::to_string(Call<float>(p, i, 0, 18))); },
		{"GetPacketTime 0 18", "18.000000"}},
	{19, 19, [](void *p, int i) { Note(Returned(Call<int>(p, i, 1, 19, 3))); }, {"GetPacketBytes 1 19 3", "-> 19"}},
	{20, 20, [](void *p, int i) { Note(Returned(Call<bool>(p, i, 1, kA, kB))); },
		{"GetStreamProgress 1 " + sA + " " + sB, "-> 1"}},
	{21, 21, [](void *p, int i) { Note(std::to_string(Call<float>(p, i))); },
		{"GetTimeSinceLastReceived", "21.000000"}},
};

TEST(PlatformLayout, NetChannelInfoTwentyTwoConstSlots)
{
	const RecordingNetChannel channel;
	CheckSlots(const_cast<INetChannelInfo *>(static_cast<const INetChannelInfo *>(&channel)), kNetChannelSlots);
}

// IPlayerInfoManager and CGlobalVarsBase -----------------------------------------------------

CGlobalVars g_GlobalVars;

class RecordingPlayerInfoManager : public IPlayerInfoManager
{
public:
	IPlayerInfo *SDK_THISCALL GetPlayerInfo(edict_t *pEdict) override
	{
		Note("GetPlayerInfo " + Str(pEdict));
		return static_cast<IPlayerInfo *>(kA);
	}
	CGlobalVars *SDK_THISCALL GetGlobalVars() override
	{
		Note("GetGlobalVars");
		return &g_GlobalVars;
	}
};

const std::vector<SlotRow> kPlayerInfoManagerSlots = {
	{0, 0, [](void *p, int i) { Note(Returned(Call<void *>(p, i, kEdict))); }, {"GetPlayerInfo " + sEdict, "-> " + sA}},
	{1, 1, [](void *p, int i) { Note(Returned(Call<void *>(p, i))); }, {"GetGlobalVars", "-> " + Str(&g_GlobalVars)}},
};

TEST(PlatformLayout, PlayerInfoManagerTwoSlots)
{
	RecordingPlayerInfoManager manager;
	CheckSlots(static_cast<IPlayerInfoManager *>(&manager), kPlayerInfoManagerSlots);
}

std::uint64_t FloatBits(float value)
{
	return std::bit_cast<std::uint32_t>(value);
}

TEST(PlatformLayout, GlobalVarsBaseFieldsAndTheServerGlobalsBeginWithThem)
{
	CGlobalVarsBase vars = {};
	vars.realtime = 1.5f;
	vars.framecount = 0x01020304;
	vars.absoluteframetime = 2.5f;
	vars.curtime = 3.5f;
	vars.frametime = 4.5f;
	vars.maxClients = 24;
	vars.tickcount = 0x0A0B0C0D;
	vars.interval_per_tick = 0.015f;
	vars.interpolation_amount = 0.25f;
	vars.pSaveData = static_cast<CSaveRestoreData *>(kA);
	vars.m_bClient = true;
	CheckFields(&vars, sizeof(vars), {44, 44, 56},
		{{"realtime", 0, 0, 0, 4, FloatBits(1.5f)}, {"framecount", 4, 4, 4, 4, 0x01020304},
			{"absoluteframetime", 8, 8, 8, 4, FloatBits(2.5f)}, {"curtime", 12, 12, 12, 4, FloatBits(3.5f)},
			{"frametime", 16, 16, 16, 4, FloatBits(4.5f)}, {"maxClients", 20, 20, 20, 4, 24},
			{"tickcount", 24, 24, 24, 4, 0x0A0B0C0D}, {"interval_per_tick", 28, 28, 28, 4, FloatBits(0.015f)},
			{"interpolation_amount", 32, 32, 32, 4, FloatBits(0.25f)},
			{"pSaveData", 36, 36, 40, sizeof(void *), Bits(kA)}, {"m_bClient", 40, 40, 48, 1, 1}});
	// A module reads maxClients through the pointer GetGlobalVars returns.
	g_GlobalVars.maxClients = 32;
	EXPECT_EQ(reinterpret_cast<const int *>(&g_GlobalVars)[5], 32);
}
} // namespace
