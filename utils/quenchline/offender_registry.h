// The senders of empty datagrams: one record per IPv4 address in the order first seen,
// and the total of empty datagrams swallowed.
#ifndef QUENCHLINE_OFFENDER_REGISTRY_H
#define QUENCHLINE_OFFENDER_REGISTRY_H

#define MAX_BLOCKED_IPS 2048

struct BlockedIp
{
	unsigned int ip; // address bytes in network order, as they lie in the sender record
	int occurrences;
};

// Every operation runs on the engine thread and none blocks or prints; only Add can fail,
// and says so by returning -1.
// Looking a sender up never allocates; storage is obtained only for a new sender.
class OffenderRegistry
{
public:
	constexpr OffenderRegistry()
		: m_pRecords(nullptr), m_nCount(0), m_nCapacity(0), m_pIndex(nullptr), m_nHashSeed(0), m_nBlockedPackets(0)
	{
	}
	~OffenderRegistry();
	OffenderRegistry(const OffenderRegistry &) = delete;
	OffenderRegistry &operator=(const OffenderRegistry &) = delete;

	// Forgets every record and gives the list's storage back; the total carries on.
	void Clear();
	// The position of the record for ip, or -1.
	int Find(unsigned int ip) const;
	// Appends {ip, occurrences} for an address that Find does not know. Returns its position,
	// or -1 when the registry is full or storage cannot be obtained; nothing is recorded then.
	// A count above 1 is an estimate: one datagram let through the kernel shield for many.
	int Add(unsigned int ip, unsigned int occurrences = 1);
	void AddOccurrence(int position, unsigned int occurrences = 1);
	void CountBlockedPacket(unsigned int packets = 1);

	int Count() const { return m_nCount; }
	const BlockedIp &At(int position) const { return m_pRecords[position]; }
	int BlockedPackets() const { return m_nBlockedPackets; }

private:
	bool EnsureIndex();
	bool EnsureRoomForOne();
	unsigned int HomeSlot(unsigned int ip) const;

	BlockedIp *m_pRecords;
	int m_nCount;
	int m_nCapacity;
	// Open addressing: each slot holds a record's position or INDEX_SLOT_EMPTY. Obtained on
	// the first Add and kept until the module leaves memory.
	unsigned short *m_pIndex;
	unsigned int m_nHashSeed;
	int m_nBlockedPackets;
};

extern OffenderRegistry g_OffenderRegistry;

#endif // QUENCHLINE_OFFENDER_REGISTRY_H
