// The senders of empty datagrams and how many each has sent, kept in the order in which
// they were first seen.
#ifndef MIREWATCH_ATTACKER_LIST_H
#define MIREWATCH_ATTACKER_LIST_H

#include <stddef.h>
#include <stdint.h>

// One sender: its IPv4 address bytes in network order, and its empty datagrams.
struct AttackerRecord
{
	int octet1;
	int octet2;
	int octet3;
	int octet4;
	int packets;
};

// Records live in the slots of an open-addressing hash table, so that finding a sender
// costs the same however many senders there are; a second array keeps the slot of each
// record in first-seen order. All storage comes from g_pMemAlloc.
class AttackerList
{
public:
	AttackerList();
	~AttackerList();
	AttackerList(const AttackerList &) = delete;
	AttackerList &operator=(const AttackerList &) = delete;

	// The record of that sender (octets 0 to 255), or null.
	AttackerRecord *Find(int octet1, int octet2, int octet3, int octet4);

	// Appends a record with packets 1 for a sender that has none yet. Returns false, and
	// changes nothing, when the storage cannot grow.
	bool Append(int octet1, int octet2, int octet3, int octet4);

	size_t Count() const { return m_nCount; }

	// The records in first-seen order, index 0 to Count() - 1.
	const AttackerRecord &Get(size_t index) const { return m_pSlots[m_pOrder[index]]; }

	// Frees all storage; the list is empty afterwards.
	void Clear();

private:
	bool Grow();
	size_t FreeSlot(uint32_t key) const;
	size_t HomeSlot(uint32_t key) const;

	AttackerRecord *m_pSlots;
	uint32_t *m_pOrder;
	size_t m_nCapacity; // slots: zero or a power of two
	size_t m_nCount;
	uint64_t m_nSeed;
};

extern AttackerList g_AttackerList;

#endif // MIREWATCH_ATTACKER_LIST_H
