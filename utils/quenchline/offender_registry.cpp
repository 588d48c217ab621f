#include <stdint.h>
#include <string.h>

#include "offender_registry.h"
#include "platform.h"
#include "tier0/memalloc.h"
#include "wrapping_counter.h"

OffenderRegistry g_OffenderRegistry;

namespace
{
// Twice the record cap keeps every probe sequence short and always ends at an empty slot.
const unsigned int INDEX_SLOTS = 4096;
const unsigned short INDEX_SLOT_EMPTY = 0xFFFF;
const int FIRST_LIST_CAPACITY = 16;

static_assert((INDEX_SLOTS & (INDEX_SLOTS - 1)) == 0, "slot count is a power of two");
static_assert(MAX_BLOCKED_IPS * 2 <= INDEX_SLOTS, "the index never fills beyond half");
static_assert(MAX_BLOCKED_IPS < INDEX_SLOT_EMPTY, "positions fit a slot");
static_assert(sizeof(BlockedIp) == 8 && sizeof(unsigned int) == 4, "record layout");

unsigned int MixBits(unsigned int h)
{
	h ^= h >> 16;
	h *= 0x7feb352du;
	h ^= h >> 15;
	h *= 0x846ca68bu;
	h ^= h >> 16;
	return h;
}

// Senders are spoofed at will, so the hash is keyed with a value they cannot know:
// the cycle counter at the moment the index is (re)started, and where the registry lies.
unsigned int MakeHashSeed(const void *pSalt)
{
	const unsigned long long cycles = ReadCycleCounter();
	const uintptr_t salt = reinterpret_cast<uintptr_t>(pSalt);
	return MixBits(
		static_cast<unsigned int>(cycles) ^ static_cast<unsigned int>(cycles >> 32) ^ static_cast<unsigned int>(salt));
}
} // namespace

OffenderRegistry::~OffenderRegistry()
{
	g_pMemAlloc->Free(m_pRecords);
	g_pMemAlloc->Free(m_pIndex);
}

void OffenderRegistry::Clear()
{
	g_pMemAlloc->Free(m_pRecords);
	m_pRecords = nullptr;
	m_nCount = 0;
	m_nCapacity = 0;
	if (m_pIndex != nullptr)
	{
		memset(m_pIndex, 0xFF, INDEX_SLOTS * sizeof(*m_pIndex));
		m_nHashSeed = MakeHashSeed(this);
	}
}

unsigned int OffenderRegistry::HomeSlot(unsigned int ip) const
{
	return MixBits(ip ^ m_nHashSeed) & (INDEX_SLOTS - 1);
}

int OffenderRegistry::Find(unsigned int ip) const
{
	if (m_pIndex == nullptr)
		return -1;
	for (unsigned int slot = HomeSlot(ip);; slot = (slot + 1) & (INDEX_SLOTS - 1))
	{
		const unsigned short position = m_pIndex[slot];
		if (position == INDEX_SLOT_EMPTY)
			return -1;
		if (m_pRecords[position].ip == ip)
			return position;
	}
}

bool OffenderRegistry::EnsureIndex()
{
	if (m_pIndex != nullptr)
		return true;
	m_pIndex = static_cast<unsigned short *>(g_pMemAlloc->Alloc(INDEX_SLOTS * sizeof(*m_pIndex)));
	if (m_pIndex == nullptr)
		return false;
	memset(m_pIndex, 0xFF, INDEX_SLOTS * sizeof(*m_pIndex));
	m_nHashSeed = MakeHashSeed(this);
	return true;
}

bool OffenderRegistry::EnsureRoomForOne()
{
	if (m_nCount < m_nCapacity)
		return true;
	int capacity = m_nCapacity == 0 ? FIRST_LIST_CAPACITY : m_nCapacity * 2;
	if (capacity > MAX_BLOCKED_IPS)
		capacity = MAX_BLOCKED_IPS;
	void *pGrown = g_pMemAlloc->Realloc(m_pRecords, static_cast<size_t>(capacity) * sizeof(BlockedIp));
	if (pGrown == nullptr)
		return false; // the records so far stay where they are
	m_pRecords = static_cast<BlockedIp *>(pGrown);
	m_nCapacity = capacity;
	return true;
}

int OffenderRegistry::Add(unsigned int ip, unsigned int occurrences)
{
	// The cap also guarantees the index an empty slot, which ends every probe.
	if (m_nCount >= MAX_BLOCKED_IPS || !EnsureIndex() || !EnsureRoomForOne())
		return -1;

	const int position = m_nCount++;
	m_pRecords[position].ip = ip;
	m_pRecords[position].occurrences = AddWrapping(0, occurrences);

	unsigned int slot = HomeSlot(ip);
	while (m_pIndex[slot] != INDEX_SLOT_EMPTY)
		slot = (slot + 1) & (INDEX_SLOTS - 1);
	m_pIndex[slot] = static_cast<unsigned short>(position);
	return position;
}

void OffenderRegistry::AddOccurrence(int position, unsigned int occurrences)
{
	m_pRecords[position].occurrences = AddWrapping(m_pRecords[position].occurrences, occurrences);
}

void OffenderRegistry::CountBlockedPacket(unsigned int packets)
{
	m_nBlockedPackets = AddWrapping(m_nBlockedPackets, packets);
}
