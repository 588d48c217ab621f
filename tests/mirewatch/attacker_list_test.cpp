#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "attacker_list.h"
#include "refusing_mem_alloc.h"
#include "tier0/memalloc_stats.h"

namespace
{
// A distinct sender for each index below 2^24, spread over all four octets.
struct Sender
{
	int o1, o2, o3, o4;
};

Sender SenderFor(int index)
{
	const unsigned int mixed = static_cast<unsigned int>(index) * 2654435761u; // a bijection, scrambled order
	return {10 + static_cast<int>(index >> 24), static_cast<int>(mixed >> 16 & 0xFF),
		static_cast<int>(mixed >> 8 & 0xFF), static_cast<int>(mixed & 0xFF)};
}

bool Append(AttackerList &list, const Sender &s)
{
	return list.Append(s.o1, s.o2, s.o3, s.o4);
}

AttackerRecord *Find(AttackerList &list, const Sender &s)
{
	return list.Find(s.o1, s.o2, s.o3, s.o4);
}

bool Holds(const AttackerRecord &r, const Sender &s, int packets)
{
	return r.octet1 == s.o1 && r.octet2 == s.o2 && r.octet3 == s.o3 && r.octet4 == s.o4 && r.packets == packets;
}

TEST(AttackerList, EmptyListFindsNobodyAndHoldsNoStorage)
{
	const size_t before = StandInMemAlloc_BytesInUse();
	AttackerList list;
	EXPECT_EQ(list.Count(), 0u);
	EXPECT_EQ(list.Find(10, 0, 0, 1), nullptr);
	EXPECT_EQ(list.Find(0, 0, 0, 0), nullptr);
	EXPECT_EQ(StandInMemAlloc_BytesInUse(), before);
}

TEST(AttackerList, RecordStartsAtOneAndMatchesOnlyAllFourOctets)
{
	AttackerList list;
	ASSERT_TRUE(list.Append(10, 0, 0, 1));
	AttackerRecord *pRecord = list.Find(10, 0, 0, 1);
	ASSERT_NE(pRecord, nullptr);
	EXPECT_TRUE(Holds(*pRecord, {10, 0, 0, 1}, 1));
	EXPECT_EQ(&list.Get(0), pRecord);
	for (const Sender &other : {Sender{11, 0, 0, 1}, Sender{10, 1, 0, 1}, Sender{10, 0, 1, 1}, Sender{10, 0, 0, 2},
			 Sender{1, 0, 0, 10}})
		EXPECT_EQ(Find(list, other), nullptr) << other.o1 << "." << other.o2 << "." << other.o3 << "." << other.o4;
}

TEST(AttackerList, KeepsFirstSeenOrderAndCountsAcrossGrowth)
{
	AttackerList list;
	const int kEarly = 300;
	for (int i = 0; i < kEarly; ++i)
	{
		ASSERT_TRUE(Append(list, SenderFor(i)));
		Find(list, SenderFor(i))->packets = i + 1;
	}
	const int kTotal = 5000; // several doublings after the early ones
	for (int i = kEarly; i < kTotal; ++i)
		ASSERT_TRUE(Append(list, SenderFor(i)));

	ASSERT_EQ(list.Count(), static_cast<size_t>(kTotal));
	for (int i = 0; i < kTotal; ++i)
	{
		const int packets = i < kEarly ? i + 1 : 1;
		ASSERT_TRUE(Holds(list.Get(static_cast<size_t>(i)), SenderFor(i), packets)) << "position " << i;
		ASSERT_EQ(Find(list, SenderFor(i)), &list.Get(static_cast<size_t>(i))) << "sender " << i;
	}
}

TEST(AttackerList, ExtremeOctetsAreSendersLikeAnyOther)
{
	AttackerList list;
	ASSERT_TRUE(list.Append(0, 0, 0, 0));
	ASSERT_TRUE(list.Append(255, 255, 255, 255));
	EXPECT_TRUE(Holds(*list.Find(0, 0, 0, 0), {0, 0, 0, 0}, 1));
	EXPECT_TRUE(Holds(*list.Find(255, 255, 255, 255), {255, 255, 255, 255}, 1));
	EXPECT_EQ(list.Count(), 2u);
}

TEST(AttackerList, HeapPerSenderStaysWithin64BytesAtEveryCount)
{
	const size_t before = StandInMemAlloc_BytesInUse();
	AttackerList list;
	size_t worstCount = 0;
	double worst = 0.0;
	for (int n = 1; n <= 150000; ++n)
	{
		ASSERT_TRUE(Append(list, SenderFor(n)));
		const double perSender = static_cast<double>(StandInMemAlloc_BytesInUse() - before) / n;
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
	const size_t before = StandInMemAlloc_BytesInUse();
	AttackerList list;
	for (int i = 0; i < 1000; ++i)
		ASSERT_TRUE(Append(list, SenderFor(i)));
	list.Clear();
	EXPECT_EQ(StandInMemAlloc_BytesInUse(), before);
	EXPECT_EQ(list.Count(), 0u);
	EXPECT_EQ(Find(list, SenderFor(0)), nullptr);

	ASSERT_TRUE(Append(list, SenderFor(1)));
	EXPECT_TRUE(Holds(list.Get(0), SenderFor(1), 1));
	list.Clear();
	EXPECT_EQ(StandInMemAlloc_BytesInUse(), before);
}

TEST(AttackerList, DestructionGivesBackAllStorage)
{
	const size_t before = StandInMemAlloc_BytesInUse();
	{
		AttackerList list;
		for (int i = 0; i < 100; ++i)
			ASSERT_TRUE(Append(list, SenderFor(i)));
	}
	EXPECT_EQ(StandInMemAlloc_BytesInUse(), before);
}

// Growth takes two blocks, the new table and the longer order; either may be refused.
class AttackerListRefused : public testing::TestWithParam<int>
{
};

TEST_P(AttackerListRefused, GrowthThatCannotAllocateChangesNothing)
{
	AttackerList list;
	const int kKept = 100;
	for (int i = 0; i < kKept; ++i)
		ASSERT_TRUE(Append(list, SenderFor(i)));

	RefusingMemAlloc refusing(GetParam());
	int next = kKept;
	size_t before = 0;
	for (;; ++next)
	{
		ASSERT_LT(next, 4 * kKept) << "the list never grew";
		refusing.Allow(GetParam());
		before = StandInMemAlloc_BytesInUse();
		if (!Append(list, SenderFor(next)))
			break;
	}
	EXPECT_EQ(StandInMemAlloc_BytesInUse(), before);
	ASSERT_EQ(list.Count(), static_cast<size_t>(next));
	EXPECT_EQ(Find(list, SenderFor(next)), nullptr);
	for (int i = 0; i < next; ++i)
	{
		ASSERT_TRUE(Holds(list.Get(static_cast<size_t>(i)), SenderFor(i), 1)) << "position " << i;
		ASSERT_EQ(Find(list, SenderFor(i)), &list.Get(static_cast<size_t>(i))) << "sender " << i;
	}

	refusing.Allow(2);
	EXPECT_TRUE(Append(list, SenderFor(next)));
}

TEST_P(AttackerListRefused, FirstSenderThatCannotBeStoredLeavesListEmpty)
{
	const size_t before = StandInMemAlloc_BytesInUse();
	AttackerList list;
	{
		RefusingMemAlloc refusing(GetParam());
		EXPECT_FALSE(list.Append(10, 0, 0, 1));
	}
	EXPECT_EQ(list.Count(), 0u);
	EXPECT_EQ(list.Find(10, 0, 0, 1), nullptr);
	EXPECT_EQ(StandInMemAlloc_BytesInUse(), before);
}

INSTANTIATE_TEST_SUITE_P(BlocksAllowed, AttackerListRefused, testing::Values(0, 1));
} // namespace
