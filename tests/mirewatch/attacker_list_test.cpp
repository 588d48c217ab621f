#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "attacker_list.h"
#include "attacker_list_access.h"
#include "heap_statistics.h"
#include "refusing_mem_alloc.h"

namespace
{
// A distinct sender for each index below 2^24, spread over all four octets.
uint32_t SenderFor(int index)
{
	const unsigned int mixed = static_cast<unsigned int>(index) * 2654435761u; // a bijection, scrambled order
	// The multiplier is odd, so the low 24 bits alone already differ for each index below 2^24.
	// Index 1 gives 0x9E3779B1, whose low bytes 0x37, 0x79 and 0xB1 make 10.55.121.177.
	return PackAddress(10 + (index >> 24), static_cast<int>(mixed >> 16 & 0xFF), static_cast<int>(mixed >> 8 & 0xFF),
		static_cast<int>(mixed & 0xFF));
}

bool Holds(const AttackerRecord &r, uint32_t address, int packets)
{
	return r.address == address && r.packets == packets;
}

TEST(AttackerList, EmptyListFindsNobodyAndHoldsNoStorage)
{
	const size_t before = HeapBytesInUse();
	AttackerList list;
	EXPECT_EQ(list.Count(), 0u);
	EXPECT_EQ(AttackerListAccess::Find(list, PackAddress(10, 0, 0, 1)), nullptr);
	// Address 0 is looked up as well, since it equals the content of a free slot.
	EXPECT_EQ(AttackerListAccess::Find(list, 0), nullptr);
	EXPECT_EQ(HeapBytesInUse(), before);
}

TEST(AttackerList, RecordStartsAtOneAndMatchesOnlyAllFourOctets)
{
	AttackerList list;
	ASSERT_TRUE(AttackerListAccess::Append(list, PackAddress(10, 0, 0, 1)));
	AttackerRecord *pRecord = AttackerListAccess::Find(list, PackAddress(10, 0, 0, 1));
	ASSERT_NE(pRecord, nullptr);
	EXPECT_TRUE(Holds(*pRecord, PackAddress(10, 0, 0, 1), 1));
	EXPECT_EQ((std::vector<int>{pRecord->Octet(1), pRecord->Octet(2), pRecord->Octet(3), pRecord->Octet(4)}),
		(std::vector<int>{10, 0, 0, 1}));
	EXPECT_EQ(&list.Get(0), pRecord);
	// Four of these differ from the stored address in a single octet; the last swaps the first and
	// fourth, which a match that ignored octet order would accept.
	for (const uint32_t other : {PackAddress(11, 0, 0, 1), PackAddress(10, 1, 0, 1), PackAddress(10, 0, 1, 1),
			 PackAddress(10, 0, 0, 2), PackAddress(1, 0, 0, 10)})
		EXPECT_EQ(AttackerListAccess::Find(list, other), nullptr) << std::hex << other;
}

TEST(AttackerList, KeepsFirstSeenOrderAndCountsAcrossGrowth)
{
	AttackerList list;
	const int kEarly = 300;
	for (int i = 0; i < kEarly; ++i)
	{
		ASSERT_TRUE(AttackerListAccess::Append(list, SenderFor(i)));
		// Gives each early sender its own count, 1 to 300, so that a record lost, reset or mixed
		// up by later growth shows.
		AttackerListAccess::Find(list, SenderFor(i))->packets = i + 1;
	}
	const int kTotal = 5000; // several doublings after the early ones
	for (int i = kEarly; i < kTotal; ++i)
		ASSERT_TRUE(AttackerListAccess::Append(list, SenderFor(i)));

	ASSERT_EQ(list.Count(), static_cast<size_t>(kTotal));
	for (int i = 0; i < kTotal; ++i)
	{
		const int packets = i < kEarly ? i + 1 : 1;
		ASSERT_TRUE(Holds(list.Get(static_cast<size_t>(i)), SenderFor(i), packets)) << "position " << i;
		// Comparing pointers proves that lookup and position share one record, so a count raised
		// through Find is seen through Get.
		ASSERT_EQ(AttackerListAccess::Find(list, SenderFor(i)), &list.Get(static_cast<size_t>(i))) << "sender " << i;
	}
}

TEST(AttackerList, ExtremeOctetsAreSendersLikeAnyOther)
{
	AttackerList list;
	// 0.0.0.0 is also what a free slot holds, so it is kept apart; it must act the same.
	ASSERT_TRUE(AttackerListAccess::Append(list, PackAddress(255, 255, 255, 255)));
	// The list now has storage with free slots in it, and none of them may pass for a stored
	// 0.0.0.0.
	EXPECT_EQ(AttackerListAccess::Find(list, 0), nullptr);
	ASSERT_TRUE(AttackerListAccess::Append(list, 0));
	AttackerListAccess::Find(list, 0)->packets = 7;
	ASSERT_TRUE(AttackerListAccess::Append(list, PackAddress(0, 0, 0, 1)));
	EXPECT_TRUE(Holds(list.Get(0), PackAddress(255, 255, 255, 255), 1));
	EXPECT_TRUE(Holds(list.Get(1), 0, 7));
	EXPECT_TRUE(Holds(list.Get(2), PackAddress(0, 0, 0, 1), 1));
	EXPECT_EQ(AttackerListAccess::Find(list, 0), &list.Get(1));
	EXPECT_EQ(list.Get(0).Octet(1), 255);
	EXPECT_EQ(list.Count(), 3u);
	list.Clear();
	// Clear must also forget the sender that is kept apart from the table.
	EXPECT_EQ(AttackerListAccess::Find(list, 0), nullptr);
}

// A sender's first datagrams make its record at their weight; later ones add theirs, and
// both wrap modulo 2^32 as the counters do.
TEST(AttackerList, WeightStartsARecordAndAddsToItWrapping)
{
	struct Case
	{
		unsigned int first;
		unsigned int then;
		int afterFirst;
		int afterThen;
	};
	const Case cases[] = {
		{1, 1, 1, 2},
		{1, 16, 1, 17},
		{16, 16, 16, 32},
		{0x7FFFFFFFu, 1, 0x7FFFFFFF, INT32_MIN},
		{0x7FFFFFF0u, 16, 0x7FFFFFF0, INT32_MIN},
		{0x80000000u, 1, INT32_MIN, INT32_MIN + 1},
		{0xFFFFFFFFu, 1, -1, 0},
		{5, 0xFFFFFFFFu, 5, 4},
	};
	AttackerList list;
	int index = 0;
	for (const Case &c : cases)
	{
		const uint32_t sender = SenderFor(index++);
		list.RecordDatagram(sender, c.first);
		ASSERT_NE(AttackerListAccess::Find(list, sender), nullptr);
		EXPECT_EQ(AttackerListAccess::Find(list, sender)->packets, c.afterFirst) << c.first;
		list.RecordDatagram(sender, c.then);
		EXPECT_EQ(AttackerListAccess::Find(list, sender)->packets, c.afterThen) << c.first << " then " << c.then;
	}
	// Each sender has its one record, in first-seen order.
	ASSERT_EQ(list.Count(), std::size(cases));
	for (size_t i = 0; i < std::size(cases); ++i)
		EXPECT_TRUE(Holds(list.Get(i), SenderFor(static_cast<int>(i)), cases[i].afterThen)) << "position " << i;
	EXPECT_EQ(list.Unrecorded(), 0);
}

// Datagrams from senders that get no record add their weight to the unrecorded total.
TEST(AttackerList, UnrecordedTotalRisesByTheWeightWrapping)
{
	AttackerList list;
	RefusingMemAlloc refusing(0);
	list.RecordDatagram(PackAddress(10, 0, 0, 1), 16);
	EXPECT_EQ(list.Unrecorded(), 16);
	list.RecordDatagram(PackAddress(10, 0, 0, 2), 0x7FFFFFF0u);
	EXPECT_EQ(list.Unrecorded(), INT32_MIN);
	list.RecordDatagram(PackAddress(10, 0, 0, 1), 0x80000000u);
	EXPECT_EQ(list.Unrecorded(), 0);
	EXPECT_EQ(list.Count(), 0u);
}

// Weighted datagrams still wait in the delay like any others: whatever reads the list
// first counts them, in the order they came.
TEST(AttackerList, WeightedDatagramsAreCountedBeforeAnyRead)
{
	AttackerList list;
	const uint32_t a = PackAddress(10, 0, 0, 1);
	const uint32_t b = PackAddress(10, 0, 0, 2);
	for (int i = 0; i < 20; ++i)
		list.RecordDatagram(i % 3 == 0 ? b : a, static_cast<unsigned int>(i + 1));
	// b: 1 + 4 + 7 + 10 + 13 + 16 + 19; a: the rest of 1 to 20.
	ASSERT_EQ(list.Count(), 2u);
	EXPECT_TRUE(Holds(list.Get(0), b, 70));
	EXPECT_TRUE(Holds(list.Get(1), a, 210 - 70));
}

// The first senders share the first chunk and the tables' first blocks (about 80 KiB).
TEST(AttackerList, HeapPerSenderStaysWithin64BytesFrom2048SendersOn)
{
	// Below 2048 senders the shared first blocks weigh too much: 80 KiB over 1000 senders is
	// already about 82 bytes each.
	const size_t before = HeapBytesInUse();
	AttackerList list;
	size_t worstCount = 0;
	double worst = 0.0;
	for (int n = 1; n <= 150000; ++n)
	{
		ASSERT_TRUE(AttackerListAccess::Append(list, SenderFor(n)));
		if (n < 2048)
			continue;
		// Measured after every Append, because the cost per sender peaks right after a growth and
		// then falls until the next. Indexes start at 1, so n is also the number stored.
		const double perSender = static_cast<double>(HeapBytesInUse() - before) / n;
		if (perSender > worst)
		{
			worst = perSender;
			worstCount = static_cast<size_t>(n);
		}
	}
	EXPECT_LE(worst, 64.0) << "at " << worstCount << " senders";
}

TEST(AttackerList, ClearGivesBackAllStorageAndStartsAfresh)
{
	const size_t before = HeapBytesInUse();
	AttackerList list;
	for (int i = 0; i < 1000; ++i)
		ASSERT_TRUE(AttackerListAccess::Append(list, SenderFor(i)));
	list.Clear();
	EXPECT_EQ(HeapBytesInUse(), before);
	EXPECT_EQ(list.Count(), 0u);
	EXPECT_EQ(AttackerListAccess::Find(list, SenderFor(0)), nullptr);

	// Sender 1 was at position 1 before Clear; it must now be at position 0 with a count of 1.
	ASSERT_TRUE(AttackerListAccess::Append(list, SenderFor(1)));
	EXPECT_TRUE(Holds(list.Get(0), SenderFor(1), 1));
	list.Clear();
	EXPECT_EQ(HeapBytesInUse(), before);
}

TEST(AttackerList, DestructionGivesBackAllStorage)
{
	const size_t before = HeapBytesInUse();
	{
		// The inner scope destroys the list without a Clear, before the heap is measured again.
		AttackerList list;
		for (int i = 0; i < 100; ++i)
			ASSERT_TRUE(AttackerListAccess::Append(list, SenderFor(i)));
	}
	EXPECT_EQ(HeapBytesInUse(), before);
}

// A new sender may need a block for its table, or for the next chunk of the first-seen
// order once the last is full (every 4096 senders); either may be refused.
class AttackerListRefused : public testing::TestWithParam<int>
{
};

TEST_P(AttackerListRefused, GrowthThatCannotAllocateChangesNothing)
{
	AttackerList list;
	const int kKept = GetParam();
	for (int i = 0; i < kKept; ++i)
		ASSERT_TRUE(AttackerListAccess::Append(list, SenderFor(i)));

	RefusingMemAlloc refusing(0);
	int next = kKept;
	size_t before = 0;
	for (;; ++next)
	{
		// Appends go on while spare room lasts. Starting from 100 senders, a refusal must come by
		// index 199, or the test fails instead of looping on.
		ASSERT_LT(next, 2 * kKept) << "the list never needed a block";
		// Taken anew before each attempt, so the comparison after the loop covers the refused
		// Append alone.
		before = HeapBytesInUse();
		if (!AttackerListAccess::Append(list, SenderFor(next)))
			break;
	}
	EXPECT_EQ(HeapBytesInUse(), before);
	// Indexes 0 to next - 1 were stored, so the refused sender's index equals the count.
	ASSERT_EQ(list.Count(), static_cast<size_t>(next));
	EXPECT_EQ(AttackerListAccess::Find(list, SenderFor(next)), nullptr);
	for (int i = 0; i < next; ++i)
	{
		ASSERT_TRUE(Holds(list.Get(static_cast<size_t>(i)), SenderFor(i), 1)) << "position " << i;
		ASSERT_EQ(AttackerListAccess::Find(list, SenderFor(i)), &list.Get(static_cast<size_t>(i))) << "sender " << i;
	}

	// Two blocks cover an Append that needs both a larger table and a new chunk. The same sender
	// is tried again, and must land at the position it was refused.
	refusing.Allow(2);
	EXPECT_TRUE(AttackerListAccess::Append(list, SenderFor(next)));
	EXPECT_TRUE(Holds(list.Get(static_cast<size_t>(next)), SenderFor(next), 1));
}

// 100: a table refused its first block or its growth; 4096: the next chunk refused.
INSTANTIATE_TEST_SUITE_P(Kept, AttackerListRefused, testing::Values(100, 4096));

// The first sender needs a chunk and a table: refused either, the list stays empty, and
// what it did get goes back at Clear.
TEST(AttackerList, FirstSenderThatCannotBeStoredLeavesListEmpty)
{
	// With 0 the first request fails; with 1 the first succeeds and the second fails, leaving a
	// block held without a sender.
	for (const int allowed : {0, 1})
	{
		const size_t before = HeapBytesInUse();
		AttackerList list;
		{
			RefusingMemAlloc refusing(allowed);
			EXPECT_FALSE(AttackerListAccess::Append(list, PackAddress(10, 0, 0, 1))) << allowed << " blocks allowed";
		}
		EXPECT_EQ(list.Count(), 0u);
		EXPECT_EQ(AttackerListAccess::Find(list, PackAddress(10, 0, 0, 1)), nullptr);
		// A different sender is added, so anything left of the refused one would show at position
		// 0.
		ASSERT_TRUE(AttackerListAccess::Append(list, PackAddress(10, 0, 0, 2)));
		EXPECT_TRUE(Holds(list.Get(0), PackAddress(10, 0, 0, 2), 1));
		list.Clear();
		EXPECT_EQ(HeapBytesInUse(), before);
	}
}
} // namespace
