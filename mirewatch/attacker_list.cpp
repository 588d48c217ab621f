#include <stdint.h>

#include "attacker_list.h"
#include "tier0/memalloc.h"

AttackerList g_AttackerList;

namespace
{
// Valid octets are 0 to 255, so this first octet marks a slot that holds no record.
const int kEmptyOctet = -1;

// The smallest table; every table stays below full, so a probe always ends.
const size_t kInitialCapacity = 2;

// Order entries are 32-bit slot positions, and the slot block's size must fit in size_t.
const size_t kMaxCapacity = (SIZE_MAX / sizeof(AttackerRecord)) < (size_t(1) << 31)
	? SIZE_MAX / sizeof(AttackerRecord)
	: size_t(1) << 31;

// Records a table of that capacity holds before it grows: three quarters, which keeps
// probes short while the heap per sender stays under 64 bytes.
size_t MaxCount(size_t capacity)
{
	return (capacity >> 1) + (capacity >> 2);
}

uint32_t PackOctets(int octet1, int octet2, int octet3, int octet4)
{
	return (uint32_t(octet1) & 0xFF) << 24 | (uint32_t(octet2) & 0xFF) << 16 | (uint32_t(octet3) & 0xFF) << 8 |
		(uint32_t(octet4) & 0xFF);
}

uint32_t PackRecord(const AttackerRecord &record)
{
	return PackOctets(record.octet1, record.octet2, record.octet3, record.octet4);
}

// Senders are chosen by whoever floods the server, so the hash takes a seed that they
// cannot know: the time-stamp counter mixed with the address of a fresh heap block.
uint64_t MakeSeed(const void *pBlock)
{
	return __builtin_ia32_rdtsc() ^ (uint64_t(uintptr_t(pBlock)) * 0x9E3779B97F4A7C15ULL);
}
} // namespace

AttackerList::AttackerList() : m_pSlots(nullptr), m_pOrder(nullptr), m_nCapacity(0), m_nCount(0), m_nSeed(0)
{
}

AttackerList::~AttackerList()
{
	Clear();
}

size_t AttackerList::HomeSlot(uint32_t key) const
{
	uint64_t z = key ^ m_nSeed;
	z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
	z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
	z ^= z >> 31;
	return size_t(z) & (m_nCapacity - 1);
}

AttackerRecord *AttackerList::Find(int octet1, int octet2, int octet3, int octet4)
{
	if (m_nCount == 0)
		return nullptr;
	const size_t mask = m_nCapacity - 1;
	for (size_t i = HomeSlot(PackOctets(octet1, octet2, octet3, octet4));; i = (i + 1) & mask)
	{
		AttackerRecord &slot = m_pSlots[i];
		if (slot.octet1 == kEmptyOctet)
			return nullptr;
		if (slot.octet1 == octet1 && slot.octet2 == octet2 && slot.octet3 == octet3 && slot.octet4 == octet4)
			return &slot;
	}
}

size_t AttackerList::FreeSlot(uint32_t key) const
{
	const size_t mask = m_nCapacity - 1;
	size_t i = HomeSlot(key);
	while (m_pSlots[i].octet1 != kEmptyOctet)
		i = (i + 1) & mask;
	return i;
}

bool AttackerList::Append(int octet1, int octet2, int octet3, int octet4)
{
	if (m_nCount == MaxCount(m_nCapacity) && !Grow())
		return false;
	const size_t slot = FreeSlot(PackOctets(octet1, octet2, octet3, octet4));
	AttackerRecord &record = m_pSlots[slot];
	record.octet1 = octet1;
	record.octet2 = octet2;
	record.octet3 = octet3;
	record.octet4 = octet4;
	record.packets = 1;
	m_pOrder[m_nCount++] = uint32_t(slot);
	return true;
}

bool AttackerList::Grow()
{
	const size_t capacity = m_nCapacity != 0 ? m_nCapacity * 2 : kInitialCapacity;
	if (capacity > kMaxCapacity)
		return false;
	AttackerRecord *pSlots = static_cast<AttackerRecord *>(g_pMemAlloc->Alloc(capacity * sizeof(AttackerRecord)));
	if (pSlots == nullptr)
		return false;
	uint32_t *pOrder = static_cast<uint32_t *>(g_pMemAlloc->Realloc(m_pOrder, MaxCount(capacity) * sizeof(uint32_t)));
	if (pOrder == nullptr)
	{
		g_pMemAlloc->Free(pSlots);
		return false;
	}
	for (size_t i = 0; i < capacity; ++i)
		pSlots[i].octet1 = kEmptyOctet;

	// A new seed costs nothing here, as every record is placed anew anyway.
	AttackerRecord *pOldSlots = m_pSlots;
	m_pSlots = pSlots;
	m_pOrder = pOrder;
	m_nCapacity = capacity;
	m_nSeed = MakeSeed(pSlots);
	for (size_t i = 0; i < m_nCount; ++i)
	{
		const AttackerRecord &record = pOldSlots[pOrder[i]];
		const size_t slot = FreeSlot(PackRecord(record));
		m_pSlots[slot] = record;
		pOrder[i] = uint32_t(slot);
	}
	g_pMemAlloc->Free(pOldSlots);
	return true;
}

void AttackerList::Clear()
{
	g_pMemAlloc->Free(m_pSlots);
	g_pMemAlloc->Free(m_pOrder);
	m_pSlots = nullptr;
	m_pOrder = nullptr;
	m_nCapacity = 0;
	m_nCount = 0;
}
