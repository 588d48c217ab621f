/*
 * Checks the receive hook by calling it as the engine does, through g_pVCR's receive slot, with a
 * scripted function underneath. A 0 from that function comes back as up to 25 zero bytes and adds
 * one to its sender's row; another result passes through. CounterTest has already installed the
 * hook when a test body starts, so a test that wants a different function underneath removes the
 * hook, changes the slot and installs again. The list is global, and reading it also counts the
 * datagrams still waiting, so the place of a Count() or ListedAttackers() call matters.
 */
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "attacker_list_access.h"
#include "console_items.h"
#include "counter_fixture.h"
#include "heap_statistics.h"
#include "refusing_mem_alloc.h"

using scripted_receive::EngineReceive;
using scripted_receive::g_Calls;
using scripted_receive::Play;
using Calls = std::vector<std::string>;
using Rows = std::vector<std::string>;

namespace
{
class CountReceiveTest : public CounterTest
{
};

// The parameter is the result that the scripted base function reports.
class CountReceivePassThrough : public CounterTest, public testing::WithParamInterface<int>
{
};

TEST_P(CountReceivePassThrough, ResultOtherThanZeroComesBackUnchangedAndCountsNothing)
{
	Play({{GetParam(), {10, 0, 0, 1}, 27005}});
	EXPECT_EQ(EngineReceive(), GetParam());
	EXPECT_EQ(g_Calls, Calls{"base"});
	EXPECT_EQ(ListedAttackers(), Rows{});
	EXPECT_EQ(host.trace, Calls{});
}

// 25 is among them because a datagram that really holds 25 bytes gives the same number as a
// reported empty one, yet must leave the list alone. The negative values and both int limits pin
// the condition to exactly 0.
INSTANTIATE_TEST_SUITE_P(Results, CountReceivePassThrough, testing::Values(40, 1, 25, INT_MAX, -1, INT_MIN));

TEST_F(CountReceiveTest, EmptyDatagramIsReportedAsTwentyFiveAndCounted)
{
	Play({{0, {10, 0, 0, 1}, 27005}, {0, {10, 0, 0, 1}, 27005}});
	// The list is read after each receive, so a count that came late or was added twice would show
	// at the step where it happened.
	EXPECT_EQ(EngineReceive(), 25);
	EXPECT_EQ(ListedAttackers(), Rows{"10.0.0.1 1"});
	EXPECT_EQ(EngineReceive(), 25);
	EXPECT_EQ(ListedAttackers(), Rows{"10.0.0.1 2"});
	EXPECT_EQ(g_Calls, (Calls{"base", "base"}));
	EXPECT_EQ(host.trace, Calls{});
}

TEST_F(CountReceiveTest, SenderIsItsAddressWhateverThePort)
{
	Play({{0, {10, 0, 0, 1}, 27005}, {0, {10, 0, 0, 1}, 51234}});
	EngineReceive();
	EngineReceive();
	EXPECT_EQ(ListedAttackers(), Rows{"10.0.0.1 2"});
}

TEST_F(CountReceiveTest, SendersDifferingInAnyByteAreApartInFirstSeenOrder)
{
	Play({{0, {1, 2, 3, 4}, 1}, {0, {4, 3, 2, 1}, 1}, {0, {0, 0, 0, 0}, 1}, {0, {255, 255, 255, 255}, 1},
		{0, {1, 2, 3, 5}, 1}, {0, {1, 2, 3, 4}, 1}, {0, {255, 255, 255, 255}, 1}});
	for (int i = 0; i < 7; ++i)
		EXPECT_EQ(EngineReceive(), 25);
	EXPECT_EQ(ListedAttackers(), (Rows{"1.2.3.4 2", "4.3.2.1 1", "0.0.0.0 1", "255.255.255.255 2", "1.2.3.5 1"}));
}

// Fills every output with its own marks and reports an empty datagram.
struct SeenCall
{
	int s, len, flags;
	char *buf;
	sockaddr *from;
	int *fromlen;
};
SeenCall g_Seen;
int g_nSeenCalls = 0;

int MarkingReceive(int s, char *buf, int len, int flags, sockaddr *from, int *fromlen)
{
	++g_nSeenCalls;
	// Keeps the pointers themselves, not what they point to, so the test can compare them with its
	// own locals while those are still alive.
	g_Seen = {s, len, flags, buf, from, fromlen};
	std::memset(buf, 'm', static_cast<size_t>(len));
	// The address is the 192, 0, 2, 44 in the middle. The 9s after it are there to show that the
	// hook leaves the rest of the record as the saved function wrote it.
	const unsigned char record[16] = {2, 0, 0x69, 0x87, 192, 0, 2, 44, 9, 9, 9, 9, 9, 9, 9, 9};
	std::memcpy(from, record, sizeof(record));
	*fromlen = 13;
	return 0;
}

TEST_F(CountReceiveTest, CallsSavedFunctionOnceWithItsArgumentsAndWritesOnlyTheReportedBytes)
{
	// The hook has to be out before the slot changes. InstallHook does nothing while the hook is
	// in, so without this line MarkingReceive would sit in the slot itself and the hook would not
	// run at all.
	RemoveHook();
	GiveBackReceiveSlot(MarkingReceive);
	InstallHook();

	char buffer[32] = {};
	SenderRecord sender = {};
	int senderLength = 16;
	EXPECT_EQ(g_pVCR->Hook_recvfrom(3, buffer, sizeof(buffer), 2, sender.Pointer(), &senderLength), 25);

	EXPECT_EQ(g_nSeenCalls, 1);
	EXPECT_EQ(g_Seen.s, 3);
	EXPECT_EQ(g_Seen.buf, buffer);
	EXPECT_EQ(g_Seen.len, 32);
	EXPECT_EQ(g_Seen.flags, 2);
	EXPECT_EQ(g_Seen.from, sender.Pointer());
	EXPECT_EQ(g_Seen.fromlen, &senderLength);
	// The saved function filled all 32 bytes with 'm'. The hook zeroes the first 25 after that
	// call, which leaves 7 marks; zeroing before the call would leave none of the zeros.
	EXPECT_EQ(std::string(buffer, sizeof(buffer)), std::string(25, '\0') + std::string(7, 'm'));
	const unsigned char expected[16] = {2, 0, 0x69, 0x87, 192, 0, 2, 44, 9, 9, 9, 9, 9, 9, 9, 9};
	EXPECT_EQ(std::memcmp(sender.bytes, expected, sizeof(expected)), 0);
	// 13 differs from the 16 passed in, so this shows the saved function's length reaching the
	// caller.
	EXPECT_EQ(senderLength, 13);
	EXPECT_EQ(ListedAttackers(), Rows{"192.0.2.44 1"});
}

// The bytes an empty datagram is reported with are zeros, never what the buffer held
// before (an earlier datagram, from any sender); a short buffer is reported whole.
struct BufferCase
{
	// Becomes the end of the test's name, where GoogleTest accepts only letters, digits and
	// underscores, and no name twice.
	const char *name;
	int length;    // what the caller says the buffer holds
	int result;    // what CountReceive reports
	size_t zeroed; // bytes from the start that become 0
};

class CountReceiveBuffer : public CounterTest, public testing::WithParamInterface<BufferCase>
{
};

TEST_P(CountReceiveBuffer, EmptyDatagramIsReportedAsZeroBytesThatFitTheBuffer)
{
	Play({{0, {10, 0, 0, 1}, 1}});
	char buffer[64];
	std::memset(buffer, 'q', sizeof(buffer)); // a 25-byte query left by the datagram before
	SenderRecord sender = {};
	int senderLength = sizeof(sender.bytes);
	EXPECT_EQ(
		g_pVCR->Hook_recvfrom(7, buffer, GetParam().length, 0, sender.Pointer(), &senderLength), GetParam().result);
	// Compares the whole array, so a write past the reported bytes shows too: for a length of 24,
	// 24 zeros and then 40 untouched 'q's.
	EXPECT_EQ(std::string(buffer, sizeof(buffer)),
		std::string(GetParam().zeroed, '\0') + std::string(sizeof(buffer) - GetParam().zeroed, 'q'));
	EXPECT_EQ(ListedAttackers(), Rows{"10.0.0.1 1"});
}

// The result is the smaller of 25 and the length, and 0 for a negative length. The negative cases
// matter because such a length turned into size_t before the comparison would become huge and let
// all 25 bytes be written.
INSTANTIATE_TEST_SUITE_P(Lengths, CountReceiveBuffer,
	testing::Values(BufferCase{"Roomy", 64, 25, 25}, BufferCase{"Exact", 25, 25, 25},
		BufferCase{"OneShort", 24, 24, 24}, BufferCase{"OneByte", 1, 1, 1}, BufferCase{"NoRoom", 0, 0, 0},
		BufferCase{"NegativeLength", -1, 0, 0}, BufferCase{"SmallestInt", INT_MIN, 0, 0}),
	[](const testing::TestParamInfo<BufferCase> &bufferCase) { return std::string(bufferCase.param.name); });

TEST_F(CountReceiveTest, EmptyDatagramIntoNoBufferIsReportedAsNothingAndStillCounted)
{
	Play({{0, {10, 0, 0, 1}, 1}, {40, {10, 0, 0, 1}, 1}});
	SenderRecord sender = {};
	int senderLength = sizeof(sender.bytes);
	// The length says 64, but with no buffer there is nowhere to put zeros, so the result stays 0.
	// The 40 from the next call passes through as usual and is not counted.
	EXPECT_EQ(g_pVCR->Hook_recvfrom(7, nullptr, 64, 0, sender.Pointer(), &senderLength), 0);
	EXPECT_EQ(g_pVCR->Hook_recvfrom(7, nullptr, 64, 0, sender.Pointer(), &senderLength), 40);
	EXPECT_EQ(ListedAttackers(), Rows{"10.0.0.1 1"});
}

TEST_F(CountReceiveTest, CallWithoutSenderRecordReportsEmptyDatagramAndCountsNobody)
{
	Play({{0, {10, 0, 0, 1}, 1}, {40, {10, 0, 0, 1}, 1}});
	char buffer[32];
	// Without a record there is no address to read, so the hook must not touch the null pointer.
	// The result is still 25, because it depends on the buffer and not on the sender.
	EXPECT_EQ(g_pVCR->Hook_recvfrom(3, buffer, sizeof(buffer), 0, nullptr, nullptr), 25);
	EXPECT_EQ(g_pVCR->Hook_recvfrom(3, buffer, sizeof(buffer), 0, nullptr, nullptr), 40);
	EXPECT_EQ(g_Calls, (Calls{"base", "base"}));
	EXPECT_EQ(ListedAttackers(), Rows{});
}

TEST_F(CountReceiveTest, PacketsWrapFromLargestToSmallestInt)
{
	Play({{0, {10, 0, 0, 1}, 1}, {0, {10, 0, 0, 1}, 1}, {0, {10, 0, 0, 1}, 1}});
	EngineReceive();
	// The first receive has made the record, so its count can be set straight to the limit instead
	// of receiving two thousand million datagrams. The next one goes to -2147483648 and the one
	// after to -2147483647: counting carries on and does not stick.
	AttackerListAccess::Find(g_AttackerList, PackAddress(10, 0, 0, 1))->packets = INT_MAX;
	EXPECT_EQ(EngineReceive(), 25);
	EXPECT_EQ(ListedAttackers(), Rows{"10.0.0.1 -2147483648"});
	EXPECT_EQ(EngineReceive(), 25);
	EXPECT_EQ(ListedAttackers(), Rows{"10.0.0.1 -2147483647"});
}

TEST_F(CountReceiveTest, KnownSenderAllocatesNothing)
{
	const int kSenders = 1000;
	for (int i = 0; i < kSenders; ++i)
		RecordAttacker(10, 1, i >> 8, i & 0xFF);
	std::vector<Datagram> script;
	// Received in the reverse of the recorded order, so finding a sender does not profit from
	// following the list.
	for (int i = kSenders - 1; i >= 0; --i)
		script.push_back({0, {10, 1, static_cast<unsigned char>(i >> 8), static_cast<unsigned char>(i & 0xFF)}, 1});
	Play(script);
	// Reading the count here settles anything still waiting before the heap is measured.
	ASSERT_EQ(g_AttackerList.Count(), static_cast<size_t>(kSenders));

	const HeapStatistics before = ReadHeapStatistics();
	for (int i = 0; i < kSenders; ++i)
		ASSERT_EQ(EngineReceive(), 25);
	// Both figures are needed: memory taken and freed again within a receive would leave the bytes
	// equal but raise the number of allocations.
	EXPECT_EQ(ReadHeapStatistics().allocations, before.allocations);
	EXPECT_EQ(ReadHeapStatistics().bytesInUse, before.bytesInUse);
	for (int i = 0; i < kSenders; ++i)
		ASSERT_EQ(AttackerListAccess::Find(g_AttackerList, PackAddress(10, 1, i >> 8, i & 0xFF))->packets, 2) << i;
}

// The first sender needs storage of its own, whichever table it falls into; a known sender
// needs none.
TEST_F(CountReceiveTest, SenderThatCannotBeStoredIsSkippedCountedAsUnrecordedAndStillReportedAsTwentyFive)
{
	Play({{0, {10, 0, 0, 2}, 1}, {0, {10, 0, 0, 1}, 1}, {0, {10, 0, 0, 1}, 1}});
	{
		RefusingMemAlloc refusing(0);
		EXPECT_EQ(EngineReceive(), 25);
		// Reading the list counts the datagrams still waiting, and takes their storage.
		EXPECT_EQ(g_AttackerList.Count(), 0u);
	}
	// The first datagram was dealt with inside the block, where storage was refused. Its sender
	// gets no row, and only this total remembers it.
	EXPECT_EQ(g_AttackerList.Unrecorded(), 1);
	EXPECT_EQ(EngineReceive(), 25);
	EXPECT_EQ(g_AttackerList.Count(), 1u);
	{
		RefusingMemAlloc refusing(0);
		EXPECT_EQ(EngineReceive(), 25);
		EXPECT_EQ(g_AttackerList.Count(), 1u);
	}
	EXPECT_EQ(ListedAttackers(), Rows{"10.0.0.1 2"});
	EXPECT_EQ(g_AttackerList.Unrecorded(), 1);
}

// Every call an empty datagram from the next sender never seen before, 10.0.0.0 onwards.
uint32_t g_nNextSender = 0;
int NewSenderEachCall(int, char *, int, int, sockaddr *from, int *)
{
	const uint32_t address = 0x0A000000u + g_nNextSender++;
	unsigned char *p = reinterpret_cast<unsigned char *>(from) + SENDER_ADDRESS_OFFSET;
	p[0] = static_cast<unsigned char>(address >> 24);
	p[1] = static_cast<unsigned char>(address >> 16);
	p[2] = static_cast<unsigned char>(address >> 8);
	p[3] = static_cast<unsigned char>(address);
	return 0;
}

// A spoofed flood of new senders up to the cap: no single receive re-places more than a
// sliver of the list while it grows, the list stays within 64 MiB at the cap, and past it
// new senders are still reported as 25 bytes and counted in the total of unrecorded ones.
TEST_F(CountReceiveTest, FloodOfNewSendersGrowsTheListInSmallStepsUpToTheCap)
{
	RemoveHook();
	GiveBackReceiveSlot(NewSenderEachCall);
	InstallHook();
	g_nNextSender = 0;
	// Measured while the list is empty, so later differences are the list's own storage.
	const size_t heapBefore = HeapBytesInUse();

	size_t mostMoved = 0;
	size_t moved = 0;
	for (size_t i = 0; i < MAX_ATTACKERS; ++i)
	{
		ASSERT_EQ(EngineReceive(), 25) << "receive " << i;
		// Moved is a running total, so the difference from the last reading is what this one
		// receive re-placed.
		const size_t movedNow = AttackerListAccess::Moved(g_AttackerList);
		mostMoved = std::max(mostMoved, movedNow - moved);
		moved = movedNow;
	}
	ASSERT_EQ(g_AttackerList.Count(), MAX_ATTACKERS);
	EXPECT_TRUE(g_AttackerList.IsFull());
	EXPECT_EQ(g_AttackerList.Unrecorded(), 0);
	// A table that grew all at once would re-place three quarters of the list in one receive.
	EXPECT_LE(mostMoved, MAX_ATTACKERS / 256);
	// Keeps the limit above from passing for the wrong reason: a list that re-placed nothing would
	// also stay under it.
	EXPECT_GE(moved, MAX_ATTACKERS) << "the list never grew";
	const size_t heapAtCap = HeapBytesInUse() - heapBefore;
	// 64 MiB over 1048576 senders is 64 bytes a sender. The list object is added because it is a
	// global and not part of the heap figure.
	EXPECT_LE(heapAtCap + sizeof(AttackerList), size_t(64) << 20);

	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(EngineReceive(), 25);
	EXPECT_EQ(g_AttackerList.Count(), MAX_ATTACKERS);
	EXPECT_EQ(g_AttackerList.Unrecorded(), 3);
	// The first sender past the cap, 10.16.0.0.
	EXPECT_EQ(AttackerListAccess::Find(g_AttackerList, 0x0A000000u + MAX_ATTACKERS), nullptr);
	EXPECT_EQ(HeapBytesInUse() - heapBefore, heapAtCap);

	// Known senders still count in their records; the first and the last ones recorded.
	RemoveHook();
	GiveBackReceiveSlot(scripted_receive::Base);
	InstallHook();
	Play({{0, {10, 0, 0, 0}, 1}, {0, {10, 0x0F, 0xFF, 0xFF}, 1}});
	EngineReceive();
	EngineReceive();
	EXPECT_EQ(g_AttackerList.Get(0).packets, 2);
	EXPECT_EQ(g_AttackerList.Get(MAX_ATTACKERS - 1).packets, 2);
	EXPECT_EQ(g_AttackerList.Unrecorded(), 3);

	ClearAttackers();
	EXPECT_EQ(g_AttackerList.Unrecorded(), 0);
	// Clearing returns the storage as well as emptying the rows.
	EXPECT_EQ(HeapBytesInUse(), heapBefore);
}

// A datagram is counted a little later than it is received, but before anything can read
// the list: however many receives come between, whatever the hook does meanwhile.
TEST_F(CountReceiveTest, EveryReceiveIsCountedByTheTimeTheListIsRead)
{
	std::vector<Datagram> script;
	for (int i = 0; i < 50; ++i)
		script.push_back({0, {10, 0, 0, static_cast<unsigned char>(i % 7)}, 1});
	Play(script);
	for (int i = 0; i < 49; ++i)
		EngineReceive();
	// Datagrams may still be waiting when the hook leaves the slot; they must appear in the table
	// all the same.
	RemoveHook();
	host.trace.clear();
	PrintStatus();
	EXPECT_EQ(host.trace,
		(Rows{kDisableLine, kHeaderLine, RowLine("10.0.0.0", 7), RowLine("10.0.0.1", 7), RowLine("10.0.0.2", 7),
			RowLine("10.0.0.3", 7), RowLine("10.0.0.4", 7), RowLine("10.0.0.5", 7), RowLine("10.0.0.6", 7),
			kFooterLine}));

	InstallHook();
	EngineReceive(); // 10.0.0.0 once more, then cleared before anyone reads the list
	ClearAttackers();
	EXPECT_EQ(ListedAttackers(), Rows{});
}

TEST_F(CountReceiveTest, ClearAttackersEmptiesTheListAndCountingStartsAfresh)
{
	Play({{0, {10, 0, 0, 1}, 1}, {0, {10, 0, 0, 2}, 1}, {0, {10, 0, 0, 2}, 1}});
	EngineReceive();
	EngineReceive();
	ClearAttackers();
	EXPECT_EQ(ListedAttackers(), Rows{});
	EngineReceive();
	EXPECT_EQ(ListedAttackers(), Rows{"10.0.0.2 1"});
}

class HookSwitchTest : public CounterTest
{
};

TEST_F(HookSwitchTest, InstallTakesSlotOnceAndRemoveGivesItBackOnce)
{
	EXPECT_TRUE(g_bHookInstalled);
	EXPECT_EQ(ReadReceiveSlot(), &CountReceive);
	EXPECT_EQ(g_pfnSavedReceive, &scripted_receive::Base);

	// A second save would store CountReceive as its own saved function, and the next receive would
	// call itself without end.
	InstallHook(); // already in: must not save itself
	EXPECT_EQ(g_pfnSavedReceive, &scripted_receive::Base);
	RemoveHook();
	EXPECT_FALSE(g_bHookInstalled);
	EXPECT_EQ(ReadReceiveSlot(), &scripted_receive::Base);
	RemoveHook();
	EXPECT_EQ(ReadReceiveSlot(), &scripted_receive::Base);
	InstallHook();
	EXPECT_EQ(ReadReceiveSlot(), &CountReceive);
	// Four switches but two messages: the ones that find the hook already in the wanted state
	// print nothing.
	EXPECT_EQ(host.trace, (Calls{kDisableLine, kEnableLine}));
}

TEST_F(HookSwitchTest, RemovedHookKeepsRecordsAndCountingGoesOnInThemAfterReinstall)
{
	Play({{0, {10, 0, 0, 1}, 1}, {0, {10, 0, 0, 1}, 1}, {0, {10, 0, 0, 1}, 1}});
	EngineReceive();
	RemoveHook();
	// This receive goes straight to the base function, so the 0 is not replaced and the row stays
	// at 1.
	EXPECT_EQ(EngineReceive(), 0);
	EXPECT_EQ(ListedAttackers(), Rows{"10.0.0.1 1"});
	InstallHook();
	EXPECT_EQ(EngineReceive(), 25);
	EXPECT_EQ(ListedAttackers(), Rows{"10.0.0.1 2"});
}

TEST_F(HookSwitchTest, ReinstallSavesWhatTheSlotHoldsThen)
{
	RemoveHook();
	GiveBackReceiveSlot(scripted_receive::Interposed);
	InstallHook();
	EXPECT_EQ(g_pfnSavedReceive, &scripted_receive::Interposed);

	Play({{0, {10, 0, 0, 1}, 1}});
	EXPECT_EQ(EngineReceive(), 25);
	// The hook calls what it found in the slot, and that function calls on to the base. Removing
	// the hook gives back the same function, not the one saved the first time.
	EXPECT_EQ(g_Calls, (Calls{"interposed", "base"}));
	RemoveHook();
	EXPECT_EQ(ReadReceiveSlot(), &scripted_receive::Interposed);
}
} // namespace
