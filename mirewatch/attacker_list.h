// The senders of empty datagrams and how many each has sent, kept in the order in which
// they were first seen, up to MAX_ATTACKERS senders.
#ifndef MIREWATCH_ATTACKER_LIST_H
#define MIREWATCH_ATTACKER_LIST_H

#include <stddef.h>
#include <stdint.h>

// The most senders the list records. Spoofed sources are free to an attacker, so the list
// stops here: all its storage then stays under 28 MiB, which a 32-bit server can spare.
const size_t MAX_ATTACKERS = 1048576;

// A sender's IPv4 address as one word: the first address byte in the top bits.
inline uint32_t PackAddress(int octet1, int octet2, int octet3, int octet4)
{
	return (uint32_t(octet1) & 0xFF) << 24 | (uint32_t(octet2) & 0xFF) << 16 | (uint32_t(octet3) & 0xFF) << 8 |
		(uint32_t(octet4) & 0xFF);
}

// One sender and its empty datagrams.
struct AttackerRecord
{
	uint32_t address;
	int packets;

	// The address bytes in network order, octet 1 to 4, as they are printed.
	int Octet(int number) const { return int(address >> (32 - 8 * number) & 0xFF); }
};

// Records live in the slots of 1024 small open-addressing hash tables, chosen by a seeded
// hash of the address, so that finding a sender costs a probe or two on average however
// many there are (no table is more than three quarters full), and growing one table
// re-places that table's records alone, a thousandth of the list on average: no receive
// waits on a rehash of the whole list. The addresses in first-seen order lie in fixed-size
// chunks that are only ever added. All storage comes from g_pMemAlloc.
//
// Under a flood the engine's own receive pushes the tables out of the caches between two
// datagrams, so a datagram is counted eight datagrams later: its table's head and then its
// slot are fetched meanwhile, while the engine receives, several at a time. Every operation
// that reads or changes the list counts the datagrams still waiting first, so none can
// tell the delay.
class AttackerList
{
public:
	AttackerList();
	~AttackerList();
	AttackerList(const AttackerList &) = delete;
	AttackerList &operator=(const AttackerList &) = delete;

	// `weight` empty datagrams from that sender: added to its record's packets, to a new
	// record that starts at `weight`, or to the unrecorded total when the list is full or
	// cannot grow; each sum wraps modulo 2^32 as the counters do.
	void RecordDatagram(uint32_t address, unsigned int weight);

	size_t Count()
	{
		Settle();
		return m_nCount;
	}
	bool IsFull() { return Count() == MAX_ATTACKERS; }

	// The records in first-seen order, index 0 to Count() - 1.
	const AttackerRecord &Get(size_t index);

	// Empty datagrams from senders that got no record: the list was full or could not grow.
	int Unrecorded()
	{
		Settle();
		return m_nUnrecorded;
	}

	// Frees all storage; the list is empty afterwards, the unrecorded total 0.
	void Clear();

private:
	// The tests' way in (tests/support/attacker_list_access.h): finding and appending a
	// record directly, and the records re-placed by growth so far.
	friend struct AttackerListAccess;

	struct Table
	{
		AttackerRecord *pSlots; // null until the table's first record
		uint32_t nMask;         // slots - 1, slots a power of two
		uint32_t nCount;
	};
	// 32-bit words throughout: the module ships for 32-bit processors.
	struct Waiting
	{
		uint32_t address;
		uint32_t hash;
		unsigned int weight;
	};

	// The top kTableBits bits of a sender's hash choose its table.
	static const unsigned kTableBits = 10;
	static const size_t kTables = size_t(1) << kTableBits;
	static const size_t kChunkAddresses = 4096;
	static const size_t kWaiting = 8;

	void Settle()
	{
		if (m_nWaiting != 0)
			CountWaiting();
	}
	void CountWaiting();
	// Counts one waiting datagram in its sender's record, or in a new one.
	void CountDatagram(const Waiting &datagram);
	// A datagram from a sender with no record yet.
	void CountNew(const Waiting &datagram);
	AttackerRecord *Lookup(uint32_t address, uint32_t hash);
	// Appends a record with `packets` for a sender that has none yet. Returns false, and
	// changes nothing, when the list is full or its storage cannot grow.
	bool Insert(uint32_t address, uint32_t hash, int packets);
	uint32_t Hash(uint32_t address) const;
	Table &TableOf(uint32_t hash) { return m_Tables[hash >> (32 - kTableBits)]; }
	bool MakeRoom(Table &table);

	Table m_Tables[kTables];
	uint32_t *m_pChunks[MAX_ATTACKERS / kChunkAddresses];
	// 0.0.0.0 marks a free slot, so that sender's record is kept here.
	AttackerRecord m_ZeroRecord;
	bool m_bHoldsZero;
	size_t m_nCount;
	int m_nUnrecorded;
	size_t m_nMoved; // records re-placed so far from a table that grew into its successor
	uint32_t m_nSeed;
	bool m_bPrefetch; // the processor can prefetch (ProcessorCanPrefetch)
	// Datagrams not counted yet: a ring, the newest m_nWaiting of them before m_nNext.
	Waiting m_Waiting[kWaiting];
	size_t m_nWaiting;
	size_t m_nNext;
};

extern AttackerList g_AttackerList;

#endif // MIREWATCH_ATTACKER_LIST_H
