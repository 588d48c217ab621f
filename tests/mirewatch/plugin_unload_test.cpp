// Plugin unload beneath another module's hook when nothing keeps the library in memory:
// mirewatch_mm refuses to unload and stays in the chain, forwarding, so that the hook above
// never calls into a library that is gone. (The link's other cases:
// tests/chain/receive_chain_link_test.cpp.)
#include <string>

#include <gtest/gtest.h>

#include "console_capture.h"
#include "counter_fixture.h"
#include "library_pin.h"
#include "library_pin_seam.h"

namespace
{
class MirewatchUnload : public CounterTest
{
};

TEST_F(MirewatchUnload, BeneathAHookWithNothingToKeepTheLibraryItStaysLoadedWithOneWarning)
{
	LibraryPinSeam::Reset();
	LibraryPinSeam::pinWorks = LibraryPinSeam::holdWorks = false;
	g_pfnSavedAbove = TakeOverReceiveSlot(AboveReceive);
	RecordAttacker(10, 0, 0, 1);

	ConsoleCapture console;
	char error[128] = "";
	EXPECT_FALSE(g_Mirewatch.Unload(error, sizeof(error)));
	EXPECT_EQ(std::string(error), "another receive hook above it still calls it");
	EXPECT_EQ(console.warnings,
		"Mirewatch: its library cannot be kept in memory beneath another receive hook; it stays loaded\n");
	EXPECT_EQ(host.trace, std::vector<std::string>{kDisableLine});
	EXPECT_FALSE(IsOwnLibraryPinned());
	EXPECT_EQ(ReadReceiveSlot(), &AboveReceive);
	EXPECT_TRUE(g_HookLink.IsInChain());
	EXPECT_EQ(ListedAttackers(), std::vector<std::string>{"10.0.0.1 1"}); // still loaded

	GiveBackReceiveSlot(g_pfnSavedAbove); // the other module leaves
	scripted_receive::Play({{0, {10, 0, 0, 1}, 1}});
	EXPECT_EQ(scripted_receive::EngineReceive(), 0);
	EXPECT_EQ(ReadReceiveSlot(), &scripted_receive::Base);
	EXPECT_FALSE(g_HookLink.IsInChain());
	LibraryPinSeam::Reset();
}
} // namespace
