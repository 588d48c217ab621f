#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "attacker_list_access.h"
#include "console_capture.h"
#include "console_items.h"
#include "counter_fixture.h"
#include "refusing_mem_alloc.h"
#include "shield_setting.h"
#include "tier1/convar.h"

using scripted_receive::EngineReceive;
using scripted_receive::Play;
using Lines = std::vector<std::string>;

namespace
{
class PrintStatusTest : public CounterTest
{
};

TEST_F(PrintStatusTest, EmptyListPrintsHookStateHeaderAndClosingLine)
{
	PrintStatus();
	EXPECT_EQ(host.trace, (Lines{kEnableLine, kHeaderLine, kFooterLine}));
}

TEST_F(PrintStatusTest, RowsFollowInFirstSeenOrderAfterTheHookState)
{
	Play({{0, {10, 0, 0, 2}, 1}, {0, {10, 0, 0, 1}, 1}, {0, {10, 0, 0, 2}, 1}});
	EngineReceive();
	EngineReceive();
	EngineReceive();
	AttackerListAccess::Find(g_AttackerList, PackAddress(10, 0, 0, 1))->packets = -2147483647 - 1;
	RemoveHook();
	host.trace.clear();

	PrintStatus();
	EXPECT_EQ(host.trace,
		(Lines{kDisableLine, kHeaderLine, RowLine("10.0.0.2", 2), RowLine("10.0.0.1", -2147483647 - 1), kFooterLine}));
	EXPECT_EQ(host.formats, (Lines{kRowFormat, kRowFormat}));
}

// Counts the table's rows instead of keeping them, so that a full list prints cheaply.
class RowCountingHost : public RecordingHost
{
public:
	void ConPrintf(const char *pFormat, ...) override
	{
		if (std::string(pFormat) == kRowFormat)
		{
			++rows;
			return;
		}
		va_list args;
		va_start(args, pFormat);
		char text[256];
		std::vsnprintf(text, sizeof(text), pFormat, args);
		va_end(args);
		trace.push_back(std::string("ConPrintf ") + text);
	}
	size_t rows = 0;
};

// The line after the table, once the list is full or a sender could not be recorded.
std::string UnrecordedLine(int datagrams)
{
	return "ConPrintf  " + std::to_string(datagrams) +
		" packets from senders not recorded (the list records at most 1048576 senders)\n";
}

TEST_F(PrintStatusTest, FullListEndsWithTheDatagramsOfSendersNotRecorded)
{
	RowCountingHost counting;
	g_pHostApi = &counting;
	for (uint32_t i = 0; i + 1 < MAX_ATTACKERS; ++i)
		RecordAttacker(11, static_cast<int>(i >> 16), static_cast<int>(i >> 8 & 0xFF), static_cast<int>(i & 0xFF));
	PrintStatus();
	EXPECT_EQ(counting.rows, MAX_ATTACKERS - 1);
	EXPECT_EQ(counting.trace, (Lines{kEnableLine, kHeaderLine, kFooterLine}));

	// The last sender the list takes: full now, nothing left out yet.
	RecordAttacker(12, 0, 0, 0);
	counting.trace.clear();
	PrintStatus();
	EXPECT_EQ(counting.trace, (Lines{kEnableLine, kHeaderLine, kFooterLine, UnrecordedLine(0)}));

	RecordAttacker(12, 0, 0, 1);
	RecordAttacker(12, 0, 0, 2);
	RecordAttacker(12, 0, 0, 1);
	RecordAttacker(12, 0, 0, 0); // recorded: counts in its row
	counting.rows = 0;
	counting.trace.clear();
	PrintStatus();
	EXPECT_EQ(counting.rows, MAX_ATTACKERS);
	EXPECT_EQ(counting.trace, (Lines{kEnableLine, kHeaderLine, kFooterLine, UnrecordedLine(3)}));
	EXPECT_EQ(g_AttackerList.Get(MAX_ATTACKERS - 1).packets, 2);

	ClearAttackers();
	counting.trace.clear();
	PrintStatus();
	EXPECT_EQ(counting.trace, (Lines{kEnableLine, kHeaderLine, kFooterLine}));
	g_pHostApi = &host;
}

TEST_F(PrintStatusTest, SenderLeftOutForLackOfStorageIsShownBelowTheTable)
{
	// The first sender needs storage of its own, whichever table it falls into.
	Play({{0, {10, 0, 0, 2}, 1}, {0, {10, 0, 0, 1}, 1}});
	{
		RefusingMemAlloc refusing(0);
		EngineReceive();
		// Reading the list counts the datagrams still waiting, and takes their storage.
		EXPECT_EQ(g_AttackerList.Count(), 0u);
	}
	EngineReceive();
	PrintStatus();
	EXPECT_EQ(host.trace, (Lines{kEnableLine, kHeaderLine, RowLine("10.0.0.1", 1), kFooterLine, UnrecordedLine(1)}));
}

TEST_F(PrintStatusTest, ChangesNothing)
{
	Play({{0, {10, 0, 0, 1}, 1}});
	EngineReceive();
	PrintStatus();
	EXPECT_TRUE(g_bHookInstalled);
	EXPECT_EQ(ReadReceiveSlot(), &CountReceive);
	EXPECT_EQ(ListedAttackers(), Lines{"10.0.0.1 1"});
}

struct EnableCase
{
	const char *text;
	bool installs;
};

class OnEnableChangedValue : public CounterTest, public testing::WithParamInterface<EnableCase>
{
};

// Starts from the other state, so that every case shows one switch and its one message.
TEST_P(OnEnableChangedValue, IntegerValueOfExactlyOneInstallsAnyOtherRemoves)
{
	ConVar var("test_mire_enable", "unset", 0, "", OnEnableChanged);
	if (GetParam().installs)
		RemoveHook();
	host.trace.clear();

	var.SetValue(GetParam().text);
	EXPECT_EQ(g_bHookInstalled, GetParam().installs);
	EXPECT_EQ(host.trace, Lines{GetParam().installs ? kEnableLine : kDisableLine});
}

INSTANTIATE_TEST_SUITE_P(Texts, OnEnableChangedValue,
	testing::Values(EnableCase{"1", true}, EnableCase{"1.5", true}, EnableCase{"1.99", true}, EnableCase{" 1", true},
		EnableCase{"1e0", true}, EnableCase{"1abc", true}, EnableCase{"0", false}, EnableCase{"2", false},
		EnableCase{"-1", false}, EnableCase{"0.9", false}, EnableCase{"abc", false}, EnableCase{"", false},
		EnableCase{"10", false}));

class OnEnableChangedTest : public CounterTest
{
};

TEST_F(OnEnableChangedTest, SameTextAsBeforeDoesNothingWhateverTheHookState)
{
	ConVar var("test_mire_enable", "1", 0, "", OnEnableChanged);
	RemoveHook();
	host.trace.clear();

	var.SetValue("1");
	EXPECT_FALSE(g_bHookInstalled);
	EXPECT_EQ(host.trace, Lines{});

	var.SetValue("1.0"); // another text of the same value
	EXPECT_TRUE(g_bHookInstalled);
	EXPECT_EQ(host.trace, Lines{kEnableLine});
}
// A text that is no number switches as its value says, and the operator hears why once.
TEST_F(OnEnableChangedTest, TextThatIsNoNumberSwitchesByItsValueWithOneWarning)
{
	ConsoleCapture console;
	ConVar var("mire_enable", "1", FCVAR_UNREGISTERED, "", OnEnableChanged);
	var.SetValue("on");
	EXPECT_FALSE(g_bHookInstalled);
	EXPECT_EQ(host.trace, Lines{kDisableLine});
	var.SetValue("on");
	var.SetValue("1x");
	EXPECT_TRUE(g_bHookInstalled);
	EXPECT_EQ(console.warnings,
		"mire_enable \"on\" is not a number; it reads as 0\n"
		"mire_enable \"1x\" is not a number; it reads as 1\n");
	console.Clear();
	var.SetValue("1");
	EXPECT_EQ(console.warnings, "");
}
} // namespace

namespace
{
class KernelSwitchTest : public CounterTest
{
protected:
	// With mire_kernel's callback; the module's own item is the host's once registered.
	ConVar m_Kernel{"mire_kernel", "0", FCVAR_NONE, "", OnKernelChanged};
};

// Windows offers no filter of a process's own: mire_kernel says so the first time it goes on
// and changes nothing else. On Linux setting it prints nothing at once. Counting and
// mire_status go on as before on both, with no line of the shield's on a scripted socket.
TEST_F(KernelSwitchTest, ChangesNothingWhereTheSystemHasNoKernelFilter)
{
#if defined(_WIN32)
	const Lines told{"ConPrint mire_kernel: this system offers no kernel filter; empty datagrams are counted in the "
					 "plugin.\n"};
#else
	const Lines told;
#endif
	m_Kernel.SetValue("1");
	EXPECT_EQ(host.trace, told);
	m_Kernel.SetValue("0");
	m_Kernel.SetValue("1");
	EXPECT_EQ(host.trace, told);
	host.trace.clear();
	Play({{0, {10, 0, 0, 1}, 1}, {0, {10, 0, 0, 1}, 1}});
	EXPECT_EQ(EngineReceive(), 25);
	EXPECT_EQ(EngineReceive(), 25);
	m_Kernel.SetValue("0");
	PrintStatus();
	EXPECT_EQ(host.trace, (Lines{kEnableLine, kHeaderLine, RowLine("10.0.0.1", 2), kFooterLine}));
}
} // namespace
