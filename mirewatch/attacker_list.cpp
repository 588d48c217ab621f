#include <stdint.h>
#include <string.h>

#include "attacker_list.h"
#include "platform.h"
#include "tier0/memalloc.h"
#include "wrapping_counter.h"

AttackerList g_AttackerList;

namespace
{
// A table's first size; each doubles once it is three quarters full, which keeps probes
// short and, with the chunks, every sender within about 27 bytes.
const uint32_t kInitialSlots = 8;

bool OverFull(uint32_t count, uint32_t slots)
{
	return count > slots - slots / 4;
}

// Senders are chosen by whoever floods the server, so the hash takes a seed that they
// cannot know: the time-stamp counter mixed with an address in the module's image.
uint32_t MakeSeed(const void *pBlock)
{
	const unsigned long long cycles = ReadCycleCounter();
	return uint32_t(cycles) ^ uint32_t(cycles >> 32) ^ uint32_t(uintptr_t(pBlock)) * 0x9E3779B9u;
}

void Place(AttackerRecord *pSlots, uint32_t mask, uint32_t hash, const AttackerRecord &record)
{
	uint32_t i = hash & mask;
	while (pSlots[i].address != 0)
		i = (i + 1) & mask;
	pSlots[i] = record;
}
} // namespace

AttackerList::AttackerList()
	: m_Tables(), m_pChunks(), m_ZeroRecord(), m_bHoldsZero(false), m_nCount(0), m_nUnrecorded(0), m_nMoved(0),
	  m_nSeed(MakeSeed(this)), m_bPrefetch(ProcessorCanPrefetch()), m_Waiting(), m_nWaiting(0), m_nNext(0)
{
}

AttackerList::~AttackerList()
{
	Clear();
}

// The top bits choose the table, the low bits the first slot to probe. A 32-bit mixer
// (two multiplies), as a 64-bit one costs a 32-bit processor several times that.
uint32_t AttackerList::Hash(uint32_t address) const
{
	uint32_t z = address ^ m_nSeed;
	z = (z ^ (z >> 16)) * 0x7FEB352Du;
	z = (z ^ (z >> 15)) * 0x846CA68Bu;
	return z ^ (z >> 16);
}

AttackerRecord *AttackerList::Lookup(uint32_t address, uint32_t hash)
{
	if (address == 0)
		return m_bHoldsZero ? &m_ZeroRecord : nullptr;
	const Table &table = TableOf(hash);
	if (table.pSlots == nullptr)
		return nullptr;
	for (uint32_t i = hash & table.nMask;; i = (i + 1) & table.nMask)
	{
		AttackerRecord &slot = table.pSlots[i];
		if (slot.address == address)
			return &slot;
		if (slot.address == 0)
			return nullptr;
	}
}

const AttackerRecord &AttackerList::Get(size_t index)
{
	Settle();
	const uint32_t address = m_pChunks[index / kChunkAddresses][index % kChunkAddresses];
	return *Lookup(address, Hash(address));
}

void AttackerList::RecordDatagram(uint32_t address, unsigned int weight)
{
	// Once the ring is full, the place of the next one holds the oldest.
	Waiting &datagram = m_Waiting[m_nNext];
	if (m_nWaiting == kWaiting)
		CountDatagram(datagram);
	else
		++m_nWaiting;
	// The newest one's table head came in meanwhile: now its slot, in time for its turn.
	if (m_bPrefetch && m_nWaiting > 1)
	{
		const Waiting &newest = m_Waiting[(m_nNext - 1) % kWaiting];
		const Table &table = TableOf(newest.hash);
		if (table.pSlots != nullptr)
			PrefetchForRead(&table.pSlots[newest.hash & table.nMask]);
	}
	datagram.address = address;
	datagram.hash = Hash(address);
	datagram.weight = weight;
	m_nNext = (m_nNext + 1) % kWaiting;
	if (m_bPrefetch)
		PrefetchForRead(&TableOf(datagram.hash));
}

void AttackerList::CountWaiting()
{
	for (size_t i = m_nWaiting; i != 0; --i)
		CountDatagram(m_Waiting[(m_nNext - i) % kWaiting]);
	m_nWaiting = 0;
}

inline void AttackerList::CountDatagram(const Waiting &datagram)
{
	if (AttackerRecord *pRecord = Lookup(datagram.address, datagram.hash))
		pRecord->packets = AddWrapping(pRecord->packets, datagram.weight);
	else
		CountNew(datagram);
}

void AttackerList::CountNew(const Waiting &datagram)
{
	if (!Insert(datagram.address, datagram.hash, AddWrapping(0, datagram.weight)))
		m_nUnrecorded = AddWrapping(m_nUnrecorded, datagram.weight);
}

// Doubles a table that one more record would fill beyond three quarters. A table holds a
// thousandth of the records on average, so this re-places about that many.
bool AttackerList::MakeRoom(Table &table)
{
	const uint32_t slots = table.pSlots != nullptr ? table.nMask + 1 : 0;
	if (slots != 0 && !OverFull(table.nCount + 1, slots))
		return true;
	const uint32_t newSlots = slots != 0 ? slots * 2 : kInitialSlots;
	AttackerRecord *pSlots = static_cast<AttackerRecord *>(g_pMemAlloc->Alloc(newSlots * sizeof(AttackerRecord)));
	if (pSlots == nullptr)
		return false;
	memset(pSlots, 0, newSlots * sizeof(AttackerRecord));
	for (uint32_t i = 0; i < slots; ++i)
	{
		if (table.pSlots[i].address != 0)
			Place(pSlots, newSlots - 1, Hash(table.pSlots[i].address), table.pSlots[i]);
	}
	if (table.pSlots != nullptr)
		g_pMemAlloc->Free(table.pSlots);
	table.pSlots = pSlots;
	table.nMask = newSlots - 1;
	m_nMoved += table.nCount;
	return true;
}

bool AttackerList::Insert(uint32_t address, uint32_t hash, int packets)
{
	if (m_nCount == MAX_ATTACKERS)
		return false;
	uint32_t *&pChunk = m_pChunks[m_nCount / kChunkAddresses];
	if (pChunk == nullptr)
	{
		pChunk = static_cast<uint32_t *>(g_pMemAlloc->Alloc(kChunkAddresses * sizeof(uint32_t)));
		if (pChunk == nullptr)
			return false;
	}
	const AttackerRecord record = {address, packets};
	if (address == 0)
	{
		m_ZeroRecord = record;
		m_bHoldsZero = true;
	}
	else
	{
		Table &table = TableOf(hash);
		if (!MakeRoom(table))
			return false;
		Place(table.pSlots, table.nMask, hash, record);
		++table.nCount;
	}
	pChunk[m_nCount % kChunkAddresses] = address;
	++m_nCount;
	return true;
}

void AttackerList::Clear()
{
	// Datagrams still waiting came before the clear: they go with the rest.
	m_nWaiting = 0;
	for (Table &table : m_Tables)
	{
		if (table.pSlots != nullptr)
			g_pMemAlloc->Free(table.pSlots);
		table = Table();
	}
	for (uint32_t *&pChunk : m_pChunks)
	{
		if (pChunk != nullptr)
			g_pMemAlloc->Free(pChunk);
		pChunk = nullptr;
	}
	m_bHoldsZero = false;
	m_nCount = 0;
	m_nUnrecorded = 0;
	m_nMoved = 0;
	// A new seed costs nothing while the list holds no record.
	m_nSeed = MakeSeed(m_pChunks);
}
