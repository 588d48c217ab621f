/*
 * Checks the tier0 services through the globals the engine uses: text output, the g_pVCR function
 * table, the allocator and the processor description. The tests work on process-wide state, so
 * those that install their own output or receive function hand it back before they end. The
 * receive path is exercised with real loopback sockets, then again with a substitute placed in the
 * slot. Allocator figures are compared with values read at the start of the test, because other
 * code in the process allocates too.
 */
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "receive_slot.h"
#include "tier0/cpu.h"
#include "tier0/dbg.h"
#include "tier0/memalloc.h"
#include "tier0/memalloc_stats.h"
#include "tier0_receive.h"
#include "udp_socket.h"

namespace
{
// Copied during static initialization, before any test runs, so a later replacement of g_pMemAlloc
// shows as a mismatch in the allocator test.
IMemAlloc *const g_pMemAllocAtStartUp = g_pMemAlloc;

std::vector<std::pair<SpewType_t, std::string>> g_Spew;

SpewRetval_t CaptureSpew(SpewType_t type, const char *pText)
{
	// The text is copied into a string, so it can be checked after the caller's buffer is gone.
	g_Spew.emplace_back(type, pText);
	return SPEW_CONTINUE;
}

TEST(Tier0Spew, MsgAndWarningReachInstalledOutput)
{
	g_Spew.clear();
	SpewOutputFunc(CaptureSpew);
	Msg("count %d of %s\n", 3, "five");
	Warning("careful\n");
	// The bar printed after the 5000 characters is the 5001st, so a cut anywhere in the text loses
	// it.
	const std::string longText(5000, 'x');
	Msg("%s|", longText.c_str());
	// Done before the assertions, because a failing ASSERT_EQ leaves the test at once and would
	// skip it.
	SpewOutputFunc(nullptr);

	ASSERT_EQ(g_Spew.size(), 3u);
	EXPECT_EQ(g_Spew[0], std::make_pair(SPEW_MESSAGE, std::string("count 3 of five\n")));
	EXPECT_EQ(g_Spew[1], std::make_pair(SPEW_WARNING, std::string("careful\n")));
	EXPECT_EQ(g_Spew[2].second, longText + "|"); // printed whole
}

TEST(Tier0Vcr, TableHoldsOnlyTheReceiveAndLocalTimeFunctions)
{
	// Read as raw entries at their fixed positions; nothing in the stand-in engine calls any other.
	void *const *pSlots = reinterpret_cast<void *const *>(g_pVCR);
	for (int slot = 0; slot < VCR_SLOT_COUNT; ++slot)
	{
		if (slot == VCR_SLOT_RECEIVE || slot == VCR_SLOT_LOCAL_TIME)
			EXPECT_NE(pSlots[slot], nullptr) << "slot " << slot;
		else
			EXPECT_EQ(pSlots[slot], nullptr) << "slot " << slot;
	}
	// Holds only while no substitute is installed, so a test that takes over the slot has to
	// restore it.
	EXPECT_EQ(pSlots[VCR_SLOT_RECEIVE], reinterpret_cast<void *>(g_pfnTier0Receive));
}

TEST(Tier0Vcr, LocalTimeSlotFillsBrokenDownLocalTime)
{
	struct tm today;
	// Filling with 0xFF makes each int field -1, so a year, month or day left unwritten fails its
	// lower bound. tm_year counts from 1900, hence 126 for 2026.
	std::memset(&today, 0xFF, sizeof(today));
	g_pVCR->Hook_LocalTime(&today);
	EXPECT_GE(today.tm_year, 126); // 2026 or later
	EXPECT_GE(today.tm_mon, 0);
	EXPECT_LE(today.tm_mon, 11);
	EXPECT_GE(today.tm_mday, 1);
	EXPECT_LE(today.tm_hour, 23);
}

TEST(Tier0Vcr, ReceiveSlotReadsRealDatagramsAndSender)
{
	// Port 0 lets the system pick a free port, and receiver->Local() later supplies the
	// destination for the sends.
	basics::Result<udp::Socket> bound = udp::Socket::Bind({udp::MakeAddress(127, 0, 0, 1), 0});
	ASSERT_TRUE(bound.Ok()) << bound.ErrorMessage();
	udp::Socket *receiver = &bound.Value();
	// Without this the first receive, made while nothing is waiting, would block the test instead
	// of returning a negative result.
	const basics::Result<void> nonBlocking = receiver->SetNonBlocking();
	ASSERT_TRUE(nonBlocking.Ok()) << nonBlocking.ErrorMessage();
	basics::Result<udp::Socket> boundSender = udp::Socket::Bind({udp::MakeAddress(127, 0, 0, 1), 0});
	ASSERT_TRUE(boundSender.Ok()) << boundSender.ErrorMessage();
	udp::Socket *sender = &boundSender.Value();

	char buffer[64];
	unsigned char address[16] = {};
	int addressLength = sizeof(address);
	EXPECT_LT(g_pVCR->Hook_recvfrom(
				  receiver->Handle(), buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr *>(address), &addressLength),
		0)
		<< "nothing is waiting yet";

	// An empty datagram is valid in UDP and is received with length 0, so it must be told apart
	// from "nothing waiting".
	for (const std::string payload : {"", "hello"})
	{
		const basics::Result<void> sent = sender->SendTo(receiver->Local(), payload.data(), payload.size());
		ASSERT_TRUE(sent.Ok()) << sent.ErrorMessage();
	}

	std::vector<int> results;
	// Delivery may lag behind the send, so the loop polls each millisecond and gives up after five
	// seconds rather than hang.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while (results.size() < 2 && std::chrono::steady_clock::now() < deadline)
	{
		// The length is both input and output: capacity going in, address size coming out. It is
		// reset before each call.
		addressLength = sizeof(address);
		const int result = g_pVCR->Hook_recvfrom(
			receiver->Handle(), buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr *>(address), &addressLength);
		// Zero counts as a received datagram; a test for greater than zero would drop the empty
		// one.
		if (result >= 0)
		{
			results.push_back(result);
			EXPECT_EQ(address[SENDER_ADDRESS_OFFSET + 0], 127);
			EXPECT_EQ(address[SENDER_ADDRESS_OFFSET + 3], 1);
		}
		else
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	EXPECT_EQ(results, (std::vector<int>{0, 5}));
	EXPECT_EQ(std::string(buffer, 5), "hello");
}

// Uses none of its arguments, so the test can call it through the table with null pointers; 42
// shows that the call landed here.
int SubstituteReceive(int, char *, int, int, sockaddr *, int *)
{
	return 42;
}

TEST(ReceiveSlot, TakeOverSavesPreviousAndGiveBackRestores)
{
	const ReceiveHook original = ReadReceiveSlot();
	const ReceiveHook saved = TakeOverReceiveSlot(SubstituteReceive);
	EXPECT_EQ(saved, original);
	EXPECT_EQ(ReadReceiveSlot(), SubstituteReceive);
	EXPECT_EQ(g_pVCR->Hook_recvfrom(0, nullptr, 0, 0, nullptr, nullptr), 42);
	// The table is shared with the other tests, so the saved function goes back even if an
	// expectation above failed, as EXPECT does not leave the test.
	GiveBackReceiveSlot(saved);
	EXPECT_EQ(ReadReceiveSlot(), original);
}

TEST(Tier0MemAlloc, StatisticsFollowEveryBlock)
{
	ASSERT_EQ(g_pMemAlloc, g_pMemAllocAtStartUp) << "the statistics are those of tier0's own allocator";
	const size_t bytesBefore = StandInMemAlloc_BytesInUse();
	// This count rises with allocations and does not fall on Free: Alloc and Realloc add one each,
	// giving the +2 at the end, and freeing null changes neither figure.
	const size_t countBefore = StandInMemAlloc_AllocationCount();
	void *p = g_pMemAlloc->Alloc(100);
	ASSERT_NE(p, nullptr);
	std::memset(p, 1, 100);
	EXPECT_EQ(StandInMemAlloc_BytesInUse(), bytesBefore + 100);
	p = g_pMemAlloc->Realloc(p, 300);
	ASSERT_NE(p, nullptr);
	// Byte 99 is the last of the original 100, so its value shows that Realloc carried the
	// contents over. Usage is then +300, not +400, as the old block no longer counts.
	EXPECT_EQ(static_cast<unsigned char *>(p)[99], 1);
	EXPECT_EQ(StandInMemAlloc_BytesInUse(), bytesBefore + 300);
	g_pMemAlloc->Free(p);
	g_pMemAlloc->Free(nullptr);
	EXPECT_EQ(StandInMemAlloc_BytesInUse(), bytesBefore);
	EXPECT_EQ(StandInMemAlloc_AllocationCount(), countBefore + 2);
}

TEST(Tier0Cpu, ReportsTheMachineInOneObject)
{
	const CPUInformation &info = GetCPUInformation();
	EXPECT_EQ(&info, &GetCPUInformation());
	EXPECT_EQ(info.m_Size, static_cast<int>(sizeof(CPUInformation)));
	EXPECT_TRUE(info.m_bRDTSC);
	EXPECT_TRUE(info.m_bSSE2); // every x86 processor these builds run on has it
	EXPECT_GE(info.m_nLogicalProcessors, 1);
	EXPECT_GT(info.m_Speed, 1000000); // faster than 1 MHz
	// Stops the test on null, since strlen must not be given a null pointer.
	ASSERT_NE(info.m_szProcessorID, nullptr);
	EXPECT_EQ(std::strlen(info.m_szProcessorID), 12u); // e.g. "GenuineIntel"
}
} // namespace
