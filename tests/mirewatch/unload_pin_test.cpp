// Plugin unload beneath another module's hook, when the system will not keep the library
// in memory: the slot must never be left able to reach the library's code once unloaded.
#include <string>

#include <gtest/gtest.h>

#include "console_capture.h"
#include "counter_fixture.h"
#include "library_pin.h"
#include "library_pin_seam.h"

namespace
{
ReceiveHook g_pfnSavedAbove = nullptr;
int AboveReceive(int s, char *buf, int len, int flags, sockaddr *from, int *fromlen)
{
	return g_pfnSavedAbove(s, buf, len, flags, from, fromlen);
}

struct PinStep
{
	bool pinWorks, holdWorks;
	int pins, holds; // calls of each way, counted from the start
	bool unloads;    // what Unload answers the host
	std::string error;
	bool kept;
	std::string warning;
};

class MirewatchUnloadPin : public CounterTest
{
};

// Each step unloads the plugin with a hook above the counter. Once the library is kept, it
// stays kept for the process, so the steps go from the worst case up.
TEST_F(MirewatchUnloadPin, WithoutAPinTheLibraryIsHeldOrThePluginStaysLoadedWithOneWarning)
{
	LibraryPinSeam::Reset();
	const PinStep steps[] = {
		{false, false, 1, 1, false, "another receive hook above it still calls it", false,
			"Mirewatch: its library cannot be kept in memory beneath another receive hook; it stays loaded\n"},
		{false, true, 2, 2, true, "", true,
			"Mirewatch: the system refused to pin its library; a reference of its own keeps it in memory\n"},
		{false, false, 2, 2, true, "", true, ""},
	};
	for (const PinStep &step : steps)
	{
		SCOPED_TRACE(step.pins);
		// Installed by the fixture at first, and again after each step gave the slot back.
		InstallHook();
		ASSERT_EQ(ReadReceiveSlot(), &CountReceive);
		g_pfnSavedAbove = TakeOverReceiveSlot(AboveReceive);
		LibraryPinSeam::pinWorks = step.pinWorks;
		LibraryPinSeam::holdWorks = step.holdWorks;

		ConsoleCapture console;
		char error[128] = "";
		EXPECT_EQ(g_Mirewatch.Unload(error, sizeof(error)), step.unloads);
		EXPECT_EQ(std::string(error), step.error);
		EXPECT_EQ(console.warnings, step.warning);
		EXPECT_EQ(LibraryPinSeam::pins, step.pins);
		EXPECT_EQ(LibraryPinSeam::holds, step.holds);
		EXPECT_EQ(IsOwnLibraryPinned(), step.kept);
		// Beneath the other hook the counter stays in the chain, forwarding only.
		EXPECT_EQ(ReadReceiveSlot(), &AboveReceive);
		EXPECT_TRUE(g_HookLink.IsInChain());
		EXPECT_FALSE(g_bHookInstalled);

		GiveBackReceiveSlot(g_pfnSavedAbove); // the other module leaves
		scripted_receive::Play({{0, {10, 0, 0, 1}, 1}});
		EXPECT_EQ(scripted_receive::EngineReceive(), 0);
		EXPECT_EQ(ReadReceiveSlot(), &scripted_receive::Base);
		EXPECT_FALSE(g_HookLink.IsInChain());
	}
	LibraryPinSeam::Reset();
}
} // namespace
