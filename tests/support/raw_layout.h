// Table-driven checks of a binary layout as the platform's facts give it, independent of
// our declarations: each row names a virtual slot by its raw index on each ABI and calls it
// through a raw function pointer with the host's calling convention, or names a field by
// its raw byte offset. The object behind a slot table records what reached it, so a slot
// out of place, a wrong signature or a wrong convention shows as a wrong trace.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "raw_slot.h"

namespace raw_layout
{
// What the object behind the table recorded, and what the calls noted of the results.
inline std::vector<std::string> &Trace()
{
	static std::vector<std::string> s_Trace;
	return s_Trace;
}

inline void Note(const std::string &event)
{
	Trace().push_back(event);
}

// One virtual slot: its index on each ABI, a call of it with the sheet's signature, and
// the trace that call must leave.
struct SlotRow
{
	int onWindows;
	int onLinux;
	void (*call)(void *pObject, int index);
	std::vector<std::string> expected;
};

inline int IndexOn(const SlotRow &row)
{
#if defined(PLATFORM_WINDOWS)
	return row.onWindows;
#else
	return row.onLinux;
#endif
}

inline void CheckSlots(void *pObject, const std::vector<SlotRow> &rows)
{
	for (const SlotRow &row : rows)
	{
		Trace().clear();
		row.call(pObject, IndexOn(row));
		EXPECT_EQ(Trace(), row.expected) << "slot " << row.onWindows << " (Windows) / " << row.onLinux << " (Linux)";
	}
}

// One field: its byte offset and size on each ABI (x86_64 only for the Linux tree that is
// still 64-bit; none of the hosts is), and the value a test stored through the field's name.
struct FieldRow
{
	const char *name;
	int onWindows;
	int onLinux32;
	int onLp64;
	int size;
	std::uint64_t value;
};

inline int OffsetOn(const FieldRow &row)
{
#if defined(PLATFORM_WINDOWS)
	return row.onWindows;
#else
	return sizeof(void *) == 4 ? row.onLinux32 : row.onLp64;
#endif
}

// sizeof on each ABI, as for FieldRow.
struct SizeRow
{
	int onWindows;
	int onLinux32;
	int onLp64;
};

inline int SizeOn(const SizeRow &row)
{
	return OffsetOn({"", row.onWindows, row.onLinux32, row.onLp64, 0, 0});
}

inline void CheckFields(const void *pRecord, size_t recordSize, const SizeRow &size, const std::vector<FieldRow> &rows)
{
	EXPECT_EQ(static_cast<int>(recordSize), SizeOn(size)) << "sizeof";
	const unsigned char *pBytes = static_cast<const unsigned char *>(pRecord);
	for (const FieldRow &row : rows)
	{
		std::uint64_t value = 0;
		std::memcpy(&value, pBytes + OffsetOn(row), static_cast<size_t>(row.size)); // little-endian
		EXPECT_EQ(value, row.value) << row.name << " at offset " << OffsetOn(row);
	}
}

// A pointer as the number a FieldRow holds.
inline std::uint64_t Bits(const void *p)
{
	return reinterpret_cast<std::uintptr_t>(p);
}
} // namespace raw_layout
