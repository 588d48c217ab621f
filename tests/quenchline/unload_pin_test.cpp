// Plugin unload beneath another module's hook, when the system will not keep the library
// in memory: the slot must never be left able to reach the library's code once unloaded.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_capture.h"
#include "filter_receive.h"
#include "library_pin.h"
#include "library_pin_seam.h"
#include "offender_registry.h"
#include "scripted_receive.h"
#include "server_plugin.h"

namespace
{
ReceiveHook g_pfnSavedAbove = nullptr;
int AboveReceive(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen)
{
	return g_pfnSavedAbove(s, buf, len, flags, from, fromlen);
}

std::string Slot()
{
	const ReceiveHook pfn = ReadReceiveSlot();
	return pfn == AboveReceive          ? "above"
		: pfn == FilterReceive          ? "filter"
		: pfn == ReceiveScript::Receive ? "base"
										: "?";
}

struct PinStep
{
	bool pinWorks, holdWorks;
	int pins, holds;  // calls of each way, counted from the start
	std::string slot; // after unload
	bool filterInChain;
	bool kept;
	std::string warning;
};

// Each step unloads the plugin with a hook above the filter. Once the library is kept, it
// stays kept for the process, so the steps go from the worst case up.
TEST(QuenchlineUnloadPin, WithoutAPinTheLibraryIsHeldOrTheSlotIsGivenBackWithOneWarning)
{
	LibraryPinSeam::Reset();
	const VCR_t savedTable = *g_pVCR;
	const PinStep steps[] = {
		{false, false, 1, 1, "base", false, false,
			"Quenchline: its library cannot be kept in memory beneath another receive hook; the receive slot goes "
			"back to the function it replaced, without the hooks above it\n"},
		{false, true, 2, 2, "above", true, true,
			"Quenchline: the system refused to pin its library; a reference of its own keeps it in memory\n"},
		{false, false, 2, 2, "above", true, true, ""},
	};
	for (const PinStep &step : steps)
	{
		SCOPED_TRACE(step.pins);
		GiveBackReceiveSlot(ReceiveScript::Receive);
		EXPECT_EQ(g_FilterLink.Enable(), RECEIVE_CHAIN_OK);
		g_pfnSavedAbove = TakeOverReceiveSlot(AboveReceive);
		LibraryPinSeam::pinWorks = step.pinWorks;
		LibraryPinSeam::holdWorks = step.holdWorks;

		ConsoleCapture console;
		g_ServerPlugin.Unload();
		EXPECT_EQ(console.warnings, step.warning);
		EXPECT_EQ(console.messages, "");
		EXPECT_EQ(LibraryPinSeam::pins, step.pins);
		EXPECT_EQ(LibraryPinSeam::holds, step.holds);
		EXPECT_EQ(Slot(), step.slot);
		EXPECT_EQ(g_FilterLink.IsInChain(), step.filterInChain);
		EXPECT_EQ(IsOwnLibraryPinned(), step.kept);

		// Whatever the slot leads to still works.
		ReceiveScript::Play({{40, "192.0.2.1"}});
		ReceiveCall call;
		EXPECT_EQ(call.Through(ReadReceiveSlot()), 40);

		// The other module leaves, as it may at any time.
		if (ReadReceiveSlot() == AboveReceive)
			GiveBackReceiveSlot(g_pfnSavedAbove);
		ReceiveScript::Play({{40, "192.0.2.1"}});
		EXPECT_EQ(call.Through(ReadReceiveSlot()), 40);
		EXPECT_EQ(Slot(), "base");
		EXPECT_FALSE(g_FilterLink.IsInChain());
	}
	g_FilterLink.ForceOut();
	*g_pVCR = savedTable;
	LibraryPinSeam::Reset();
}
} // namespace
