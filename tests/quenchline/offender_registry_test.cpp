/*
 * Checks the registry of sender addresses in two suites. The first goes by results: Add returns a
 * sender's position, Find gives that position back or -1, and the total of blocked packets runs
 * apart from the records. The second watches storage, either by counting requests through
 * AllocatorSubstitute or by comparing bytes in use, and also makes requests fail. Each test builds
 * its own registry, so no test depends on another having run.
 */
#include <string>

#include <gtest/gtest.h>

#include "allocator_substitute.h"
#include "offender_registry.h"
#include "sender_record.h"
#include "tier0/memalloc_stats.h"

namespace
{
// Distinct addresses 10.0.x.y in network order, the way a flood from one range arrives.
unsigned int NthAddress(int n)
{
	return Ip(
		"10." + std::to_string(n >> 16 & 0xFF) + "." + std::to_string(n >> 8 & 0xFF) + "." + std::to_string(n & 0xFF));
}

// All three lie outside 10.x.x.x, so they can be mixed with NthAddress without a clash.
const unsigned int A = Ip("192.0.2.1");
const unsigned int B = Ip("198.51.100.2");
const unsigned int C = Ip("203.0.113.3");

TEST(OffenderRegistry, FreshRegistryIsEmpty)
{
	OffenderRegistry registry;
	EXPECT_EQ(registry.Count(), 0);
	EXPECT_EQ(registry.BlockedPackets(), 0);
	for (unsigned int ip : {A, 0u, 0xFFFFFFFFu})
		EXPECT_EQ(registry.Find(ip), -1) << Dotted(ip);
}

TEST(OffenderRegistry, AddAppendsInFirstSeenOrderWithOneOccurrence)
{
	OffenderRegistry registry;
	EXPECT_EQ(registry.Add(A), 0);
	EXPECT_EQ(registry.Add(B), 1);
	EXPECT_EQ(registry.Add(C), 2);
	EXPECT_EQ(registry.At(1).ip, B);
	EXPECT_EQ(registry.At(1).occurrences, 1);

	// Two more on top of the one that Add recorded make 3, while the number of senders stays as it
	// was.
	registry.AddOccurrence(0);
	registry.AddOccurrence(0);
	EXPECT_EQ(registry.At(0).occurrences, 3);
	EXPECT_EQ(registry.Count(), 3);
	EXPECT_EQ(registry.Find(A), 0);
	EXPECT_EQ(registry.Find(B), 1);
	EXPECT_EQ(registry.Find(C), 2);
	EXPECT_EQ(registry.BlockedPackets(), 0); // only CountBlockedPacket raises the total
}

TEST(OffenderRegistry, SameBytesInAnotherOrderAreAnotherSender)
{
	OffenderRegistry registry;
	registry.Add(Ip("1.2.3.4"));
	// Both addresses hold the same four bytes, so a lookup that ignored their order would merge
	// two senders.
	EXPECT_EQ(registry.Find(Ip("4.3.2.1")), -1);
	EXPECT_EQ(registry.Add(Ip("4.3.2.1")), 1);
	EXPECT_EQ(registry.Find(Ip("1.2.3.4")), 0);
}

TEST(OffenderRegistry, ClearForgetsRecordsButKeepsTotal)
{
	OffenderRegistry registry;
	registry.Add(A);
	registry.Add(B);
	registry.AddOccurrence(0);
	registry.CountBlockedPacket();
	registry.CountBlockedPacket();

	registry.Clear();
	EXPECT_EQ(registry.Count(), 0);
	EXPECT_EQ(registry.Find(A), -1);
	EXPECT_EQ(registry.Find(B), -1);
	EXPECT_EQ(registry.BlockedPackets(), 2);

	// Positions start at 0 again and the count at 1; the two occurrences from before Clear must
	// not come back.
	EXPECT_EQ(registry.Add(A), 0);
	EXPECT_EQ(registry.At(0).occurrences, 1);
	EXPECT_EQ(registry.Find(B), -1);
}

TEST(OffenderRegistry, ClearOnEmptyRegistryChangesNothing)
{
	OffenderRegistry registry;
	registry.Clear();
	EXPECT_EQ(registry.Count(), 0);
	EXPECT_EQ(registry.BlockedPackets(), 0);
	EXPECT_EQ(registry.Find(A), -1);
	EXPECT_EQ(registry.Add(A), 0);
}

TEST(OffenderRegistry, HoldsAtMost2048SendersEachAtItsPosition)
{
	OffenderRegistry registry;
	for (int i = 0; i < MAX_BLOCKED_IPS; ++i)
		ASSERT_EQ(registry.Add(NthAddress(i)), i);
	EXPECT_EQ(registry.Count(), 2048);
	// Looking up only after the last Add shows that later senders did not displace earlier ones.
	for (int i = 0; i < MAX_BLOCKED_IPS; ++i)
		ASSERT_EQ(registry.Find(NthAddress(i)), i) << Dotted(NthAddress(i));

	// A full registry refuses the newcomer with -1 and drops nobody to make room.
	EXPECT_EQ(registry.Add(NthAddress(MAX_BLOCKED_IPS)), -1);
	EXPECT_EQ(registry.Count(), 2048);
	EXPECT_EQ(registry.Find(NthAddress(MAX_BLOCKED_IPS)), -1);
}

TEST(OffenderRegistryStorage, LookingUpAndCountingNeverAsksForStorage)
{
	AllocatorSubstitute allocator;
	OffenderRegistry registry;
	for (int i = 0; i < 100; ++i)
		registry.Add(NthAddress(i));
	const int requestsAfterAdding = allocator.requests;

	for (int i = 0; i < 100; ++i)
	{
		// All 100 addresses were added above, so Find never hands -1 to AddOccurrence here.
		registry.AddOccurrence(registry.Find(NthAddress(i)));
		registry.CountBlockedPacket();
	}
	EXPECT_EQ(registry.Find(NthAddress(100)), -1);
	EXPECT_EQ(allocator.requests, requestsAfterAdding);
}

TEST(OffenderRegistryStorage, ClearGivesListBackAndIndexKeepsItsStorage)
{
	const size_t before = StandInMemAlloc_BytesInUse();
	size_t afterClear = 0;
	{
		// The inner scope destroys the registry before the last check, which expects every byte to
		// be returned.
		OffenderRegistry registry;
		for (int i = 0; i < 500; ++i)
			registry.Add(NthAddress(i));
		const size_t filled = StandInMemAlloc_BytesInUse();
		registry.Clear();
		afterClear = StandInMemAlloc_BytesInUse();
		EXPECT_LT(afterClear, filled);
		EXPECT_GT(afterClear, before); // the index

		// Created only now, so it counts just the Add that follows Clear.
		AllocatorSubstitute allocator;
		registry.Add(A);
		EXPECT_EQ(allocator.requests, 1); // only the list starts again
	}
	EXPECT_EQ(StandInMemAlloc_BytesInUse(), before);
}

TEST(OffenderRegistryStorage, FullRegistryCostsWellUnder64BytesPerSender)
{
	const size_t before = StandInMemAlloc_BytesInUse();
	OffenderRegistry registry;
	for (int i = 0; i < MAX_BLOCKED_IPS; ++i)
		registry.Add(NthAddress(i));
	// The division rounds down, so the limit of 32 admits a total of up to 67583 bytes for 2048
	// senders.
	const size_t perSender = (StandInMemAlloc_BytesInUse() - before) / MAX_BLOCKED_IPS;
	EXPECT_LE(perSender, 32u);
}

TEST(OffenderRegistryStorage, WithoutStorageTheSenderIsNotRecorded)
{
	AllocatorSubstitute allocator;
	OffenderRegistry registry;
	allocator.failing = true;
	EXPECT_EQ(registry.Add(A), -1);
	EXPECT_EQ(registry.Count(), 0);
	EXPECT_EQ(registry.Find(A), -1);

	// Refused while the list has to grow: what is recorded stays intact.
	allocator.failing = false;
	// A takes position 0, so from here on NthAddress(i) belongs at position i, starting with 1.
	ASSERT_EQ(registry.Add(A), 0);
	allocator.failing = true;
	int recorded = 1;
	while (registry.Add(NthAddress(recorded)) >= 0)
		++recorded;
	// Stopping short of the limit proves that the loop ended for lack of storage and not because
	// the registry was full.
	ASSERT_LT(recorded, MAX_BLOCKED_IPS);
	EXPECT_EQ(registry.Count(), recorded);
	EXPECT_EQ(registry.Find(NthAddress(recorded)), -1);
	EXPECT_EQ(registry.Find(A), 0);
	for (int i = 1; i < recorded; ++i)
		EXPECT_EQ(registry.Find(NthAddress(i)), i);

	allocator.failing = false;
	// The address refused before now gets the next free position, so the failed attempt left no
	// gap.
	EXPECT_EQ(registry.Add(NthAddress(recorded)), recorded);
}
} // namespace
