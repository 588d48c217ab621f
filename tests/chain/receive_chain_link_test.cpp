// The chain link on its own, with a link of the test's own, another module's hook above or
// beneath it, and the library pin's seam: each case is a sequence of steps and the trace it
// leaves, the status of each operation and where the slot leads after it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_capture.h"
#include "library_pin.h"
#include "library_pin_seam.h"
#include "receive_chain_link.h"
#include "scripted_receive.h"
#include "tier0_receive.h"

namespace
{
int OwnReceive(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen);
constinit CReceiveChainLink g_Link(OwnReceive, CheckingReceive<g_Link>);

// At work, it reports an empty datagram as 25, as the counter does.
int OwnReceive(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen)
{
	if (g_Link.IsTransparent())
		return g_Link.ForwardWhileLeaving(s, buf, len, flags, from, fromlen);
	const int result = g_Link.SavedReceive()(s, buf, len, flags, from, fromlen);
	return result == 0 ? 25 : result;
}

// Another module's hook beneath the link, as it goes in before it; the one above is
// AboveReceive. It always calls what it saved.
ReceiveHook g_pfnSavedBelow = nullptr;
int BelowReceive(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen)
{
	return g_pfnSavedBelow(s, buf, len, flags, from, fromlen);
}

std::string Name(ReceiveHook pfn)
{
	if (pfn == &OwnReceive)
		return "own";
	if (pfn == &CheckingReceive<g_Link>)
		return "check";
	if (pfn == &AboveReceive)
		return "above";
	if (pfn == &BelowReceive)
		return "below";
	if (pfn == &scripted_receive::Base)
		return "base";
	return "?";
}

// Steps:
//   E, D          Enable, Disable
//   Uq, Um        PrepareUnload, taking the slot back (quenchline) or staying loaded (mirewatch)
//   A+, B+        the hook above (after the link) or beneath (before it) takes the slot
//   A-            the hook above leaves while it holds the slot, writing back what it saved
//   Ah            the hook above leaves and its host puts the engine's receive back
//   B-            the hook beneath leaves the old way, writing what it saved whatever the slot holds
//   rx            one receive of an empty datagram through the slot
//   pin0, hold0   the system refuses to pin, or to hold, the library from now on
//   out?          whether the link knows it is out of the receive path
struct LinkCase
{
	const char *label;
	std::vector<std::string> steps;
	std::vector<std::string> expected;
};

class ReceiveChainLinkTest : public testing::TestWithParam<LinkCase>
{
protected:
	void SetUp() override
	{
		LibraryPinSeam::Reset();
		g_Link.ForceOut();
		GiveBackReceiveSlot(scripted_receive::Base);
		g_pfnSavedAbove = g_pfnSavedBelow = nullptr;
	}
	void TearDown() override
	{
		g_Link.ForceOut();
		GiveBackReceiveSlot(g_pfnTier0Receive);
		LibraryPinSeam::Reset();
	}

	void Apply(const std::string &step)
	{
		std::string what;
		if (step == "E")
			what = ReceiveChainStatusText(g_Link.Enable());
		else if (step == "D")
			what = ReceiveChainStatusText(g_Link.Disable());
		else if (step == "Uq" || step == "Um")
		{
			ConsoleCapture console;
			what = ReceiveChainStatusText(g_Link.PrepareUnload(
				"Test", step == "Uq" ? UNKEPT_LIBRARY_TAKES_SLOT_BACK : UNKEPT_LIBRARY_STAYS_LOADED));
			if (!console.warnings.empty())
				what += " + warning";
		}
		else if (step == "A+")
			g_pfnSavedAbove = TakeOverReceiveSlot(AboveReceive);
		else if (step == "B+")
			g_pfnSavedBelow = TakeOverReceiveSlot(BelowReceive);
		else if (step == "A-")
			EXPECT_TRUE(GiveBackReceiveSlotIfOnTop(AboveReceive, g_pfnSavedAbove));
		else if (step == "Ah")
			GiveBackReceiveSlot(scripted_receive::Base);
		else if (step == "B-")
			GiveBackReceiveSlot(g_pfnSavedBelow);
		else if (step == "rx")
		{
			scripted_receive::Play({{0, {10, 0, 0, 1}, 27005}});
			what = std::to_string(scripted_receive::EngineReceive());
		}
		else if (step == "pin0")
			LibraryPinSeam::pinWorks = false;
		else if (step == "hold0")
			LibraryPinSeam::holdWorks = false;
		else if (step == "out?")
			what = g_Link.IsKnownOutOfReceivePath() ? "knows it is out" : "knows nothing";
		else
			ADD_FAILURE() << "no step " << step;
		m_Trace.push_back(step + (what.empty() ? "" : ": " + what) + ", slot " + Name(ReadReceiveSlot()) +
			(g_Link.IsInChain() ? ", in chain" : ""));
	}

	// Every hook still in the chain calls what it saved, down to the base: never the link's
	// code once nothing keeps its library.
	void CheckTheSlotLeadsToTheBase()
	{
		scripted_receive::Play({{40, {10, 0, 0, 1}, 27005}});
		EXPECT_EQ(scripted_receive::EngineReceive(), 40);
		EXPECT_EQ(scripted_receive::g_Calls.size(), 1u);
	}

	std::vector<std::string> m_Trace;
};

TEST_P(ReceiveChainLinkTest, TraceShowsTheChain)
{
	for (const std::string &step : GetParam().steps)
		Apply(step);
	EXPECT_EQ(m_Trace, GetParam().expected);
	CheckTheSlotLeadsToTheBase();
}

const LinkCase kCases[] = {
	{"AloneItTakesTheSlotAndGivesItBack", {"E", "rx", "E", "D", "rx", "D", "Uq"},
		{"E: done, slot own, in chain", "rx: 25, slot own, in chain", "E: already switched on, slot own, in chain",
			"D: done, slot base", "rx: 0, slot base", "D: already switched off, slot base", "Uq: done, slot base"}},
	// Disabled beneath another hook it forwards only, and leaves once a receive finds it on top.
	{"BeneathAHookItStaysUntilItIsOnTop", {"E", "A+", "D", "rx", "A-", "rx", "Uq"},
		{"E: done, slot own, in chain", "A+, slot above, in chain",
			"D: beneath another receive hook, slot above, in chain", "rx: 0, slot above, in chain",
			"A-, slot own, in chain", "rx: 0, slot base", "Uq: done, slot base"}},
	// Called by the hook above since it was disabled: enabled again, it works where it stands.
	{"EnabledBeneathAHookThatCalledItWorksWhereItStands", {"E", "A+", "D", "rx", "E", "rx", "A-", "D"},
		{"E: done, slot own, in chain", "A+, slot above, in chain",
			"D: beneath another receive hook, slot above, in chain", "rx: 0, slot above, in chain",
			"E: beneath another receive hook, slot above, in chain", "rx: 25, slot above, in chain",
			"A-, slot own, in chain", "D: done, slot base"}},
	// No receive since: it holds the slot for one, finds itself called and goes back beneath.
	{"EnabledAtOnceBeneathAHookChecksFirst", {"E", "A+", "D", "E", "rx", "rx", "A-", "D"},
		{"E: done, slot own, in chain", "A+, slot above, in chain",
			"D: beneath another receive hook, slot above, in chain",
			"E: holds the receive slot to find out whether the hook it found there still calls it, slot check, in "
			"chain",
			"rx: 0, slot above, in chain", "rx: 25, slot above, in chain", "A-, slot own, in chain",
			"D: done, slot base"}},
	// Cut out by a host that put the engine's receive back over the hook above: it knows,
	// leaves without pinning, and takes the slot again when enabled.
	{"CutOutFromAboveItKnowsAndTakesTheSlotAgain", {"E", "A+", "Ah", "out?", "rx", "D", "Uq", "E", "rx", "out?"},
		{"E: done, slot own, in chain", "A+, slot above, in chain", "Ah, slot base, in chain",
			"out?: knows it is out, slot base, in chain", "rx: 0, slot base, in chain", "D: done, slot base",
			"Uq: done, slot base", "E: done, slot own, in chain", "rx: 25, slot own, in chain",
			"out?: knows nothing, slot own, in chain"}},
	// Cut out by the hook beneath leaving the old way: it cannot tell until it checks, and
	// takes the slot once no receive has reached it.
	{"CutOutFromBeneathItChecksAndTakesTheSlotAgain",
		{"B+", "E", "B-", "out?", "rx", "D", "E", "rx", "rx", "rx", "rx", "rx", "D"},
		{"B+, slot below", "E: done, slot own, in chain", "B-, slot base, in chain",
			"out?: knows nothing, slot base, in chain", "rx: 0, slot base, in chain",
			"D: beneath another receive hook, slot base, in chain",
			"E: holds the receive slot to find out whether the hook it found there still calls it, slot check, in "
			"chain",
			"rx: 0, slot check, in chain", "rx: 0, slot check, in chain", "rx: 0, slot check, in chain",
			"rx: 0, slot own, in chain", "rx: 25, slot own, in chain", "D: done, slot base"}},
	// A hook that takes the slot while the link checks keeps the checking function, which
	// bridges to the hook it checked until a receive finds it on top.
	{"AHookThatComesWhileItChecksKeepsTheBridge", {"E", "A+", "D", "E", "B+", "rx", "rx", "B-", "rx", "A-", "D"},
		{"E: done, slot own, in chain", "A+, slot above, in chain",
			"D: beneath another receive hook, slot above, in chain",
			"E: holds the receive slot to find out whether the hook it found there still calls it, slot check, in "
			"chain",
			"B+, slot below, in chain", "rx: 0, slot below, in chain", "rx: 25, slot below, in chain",
			"B-, slot check, in chain", "rx: 25, slot above, in chain", "A-, slot own, in chain",
			"D: done, slot base"}},
	// Unloaded beneath a hook: the library is pinned, or held by a reference of its own with
	// one warning; once kept it stays kept, with no more asking.
	{"UnloadedBeneathAHookItsLibraryIsKept", {"E", "A+", "pin0", "Uq", "rx", "E", "hold0", "Um", "A-", "rx"},
		{"E: done, slot own, in chain", "A+, slot above, in chain", "pin0, slot above, in chain",
			"Uq: beneath another receive hook; its library stays in memory + warning, slot above, in chain",
			"rx: 0, slot above, in chain", "E: beneath another receive hook, slot above, in chain",
			"hold0, slot above, in chain",
			"Um: beneath another receive hook; its library stays in memory, slot above, in chain",
			"A-, slot own, in chain", "rx: 0, slot base"}},
	// Nothing keeps the library: quenchline takes the slot back, hooks above and all;
	// mirewatch stays loaded, forwarding.
	{"UnkeptTheSlotGoesBack", {"E", "A+", "pin0", "hold0", "Uq"},
		{"E: done, slot own, in chain", "A+, slot above, in chain", "pin0, slot above, in chain",
			"hold0, slot above, in chain",
			"Uq: its library cannot be kept in memory beneath another receive hook; the receive slot goes back to "
			"the function it replaced, without the hooks above it + warning, slot base"}},
	{"UnkeptItStaysLoaded", {"E", "A+", "pin0", "hold0", "Um", "rx", "A-", "rx"},
		{"E: done, slot own, in chain", "A+, slot above, in chain", "pin0, slot above, in chain",
			"hold0, slot above, in chain",
			"Um: its library cannot be kept in memory beneath another receive hook; it stays loaded + warning, slot "
			"above, in chain",
			"rx: 0, slot above, in chain", "A-, slot own, in chain", "rx: 0, slot base"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReceiveChainLinkTest, testing::ValuesIn(kCases),
	[](const testing::TestParamInfo<LinkCase> &param) { return std::string(param.param.label); });

// The pin is asked once per library life, and each way of keeping it is tried in turn.
TEST(ReceiveChainLinkPin, EachWayIsAskedOnceAndTheOutcomeIsKept)
{
	LibraryPinSeam::Reset();
	g_Link.ForceOut();
	GiveBackReceiveSlot(scripted_receive::Base);
	LibraryPinSeam::pinWorks = false;
	for (int unload = 0; unload < 2; ++unload)
	{
		EXPECT_NE(g_Link.Enable(), RECEIVE_CHAIN_ALREADY_ENABLED);
		g_pfnSavedAbove = TakeOverReceiveSlot(AboveReceive);
		ConsoleCapture console;
		EXPECT_EQ(g_Link.PrepareUnload("Test", UNKEPT_LIBRARY_STAYS_LOADED), RECEIVE_CHAIN_LIBRARY_PINNED);
		EXPECT_EQ(console.warnings,
			unload == 0 ? "Test: the system refused to pin its library; a reference of its own keeps it in memory\n"
						: "");
		EXPECT_EQ(LibraryPinSeam::pins, 1);
		EXPECT_EQ(LibraryPinSeam::holds, 1);
		EXPECT_TRUE(IsOwnLibraryPinned());
		GiveBackReceiveSlot(g_pfnSavedAbove);
	}
	g_Link.ForceOut();
	GiveBackReceiveSlot(g_pfnTier0Receive);
	LibraryPinSeam::Reset();
}
} // namespace
