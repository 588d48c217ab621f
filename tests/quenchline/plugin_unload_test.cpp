// Plugin unload beneath another module's hook when nothing keeps the library in memory:
// quenchline gives the slot back to what it replaced, so that the slot cannot lead into its
// code once the library is gone, and says so once. (The link's other cases:
// tests/chain/receive_chain_link_test.cpp.)
#include <gtest/gtest.h>

#include "console_capture.h"
#include "filter_receive.h"
#include "library_pin.h"
#include "library_pin_seam.h"
#include "linked_over.h"
#include "scripted_receive.h"
#include "server_plugin.h"

namespace
{
TEST(QuenchlineUnload, BeneathAHookWithNothingToKeepTheLibraryTheSlotGoesBackWithOneWarning)
{
	LibraryPinSeam::Reset();
	LibraryPinSeam::pinWorks = LibraryPinSeam::holdWorks = false;
	LinkedOver filter(g_FilterLink, scripted_receive::Base);
	g_pfnSavedAbove = TakeOverReceiveSlot(AboveReceive);

	ConsoleCapture console;
	g_ServerPlugin.Unload();
	EXPECT_EQ(console.warnings,
		"Quenchline: its library cannot be kept in memory beneath another receive hook; the "
		"receive slot goes back to the function it replaced, without the hooks above it\n");
	EXPECT_EQ(console.messages, "");
	EXPECT_EQ(ReadReceiveSlot(), &scripted_receive::Base);
	EXPECT_FALSE(g_FilterLink.IsInChain());
	EXPECT_FALSE(IsOwnLibraryPinned());
	LibraryPinSeam::Reset();
}
} // namespace
