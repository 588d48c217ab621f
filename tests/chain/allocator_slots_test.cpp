// Both modules load, record senders and unload through their real paths while the engine's
// allocator serves only the release Alloc(n), Realloc(p, n) and Free(p): a module that
// reached its storage through a debug slot (file and line) fails here instead of passing
// by chance with the arguments shifted.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_capture.h"
#include "mirewatch_library.h"
#include "quenchline_library.h"
#include "receive_slot.h"
#include "recording_host.h"
#include "release_only_mem_alloc.h"
#include "scripted_receive.h"
#include "tier0_receive.h"

namespace
{
// Empty datagrams from count distinct senders, enough for each module's storage to grow.
std::vector<Datagram> EmptyFromSenders(int count)
{
	std::vector<Datagram> steps;
	for (int i = 0; i < count; ++i)
		steps.push_back({0, {10, 1, static_cast<unsigned char>(i >> 8), static_cast<unsigned char>(i)}, 27005});
	return steps;
}

void ReceiveAll(int count)
{
	for (int i = 0; i < count; ++i)
		scripted_receive::EngineReceive();
}

class ReleaseAllocatorSlots : public testing::Test
{
protected:
	void SetUp() override { GiveBackReceiveSlot(scripted_receive::Base); }
	void TearDown() override { GiveBackReceiveSlot(g_pfnTier0Receive); }

	ConsoleCapture m_Console;
	ReleaseOnlyMemAlloc m_Allocator;
};

constexpr int kSenders = 600;

TEST_F(ReleaseAllocatorSlots, QuenchlineLoadsRecordsAndUnloads)
{
	std::string error;
	std::optional<QuenchlineLibrary> quenchline = QuenchlineLibrary::Open(error);
	ASSERT_TRUE(quenchline) << error;
	ASSERT_TRUE(quenchline->Load());
	scripted_receive::Play(EmptyFromSenders(kSenders));
	ReceiveAll(kSenders);
	quenchline->Unload();
	quenchline.reset();

	EXPECT_GT(m_Allocator.releaseCalls, 0) << "the registry's storage comes from g_pMemAlloc";
	EXPECT_EQ(m_Allocator.refusedCalls, 0);
}

TEST_F(ReleaseAllocatorSlots, MirewatchLoadsCountsAndUnloads)
{
	std::string error;
	std::optional<MirewatchLibrary> mirewatch = MirewatchLibrary::Open(error);
	ASSERT_TRUE(mirewatch) << error;
	RecordingHost host;
	host.pExpectedPlugin = mirewatch->Plugin();
	char loadError[64] = "";
	ASSERT_TRUE(mirewatch->Load(&host, loadError, sizeof(loadError))) << loadError;
	scripted_receive::Play(EmptyFromSenders(kSenders));
	ReceiveAll(kSenders);
	EXPECT_TRUE(mirewatch->Unload()); // frees the attacker list
	mirewatch.reset();

	EXPECT_GT(m_Allocator.releaseCalls, 0) << "the attacker list's storage comes from g_pMemAlloc";
	EXPECT_EQ(m_Allocator.refusedCalls, 0);
}
} // namespace
