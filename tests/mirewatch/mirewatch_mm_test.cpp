/*
 * Drives the plugin from outside, as a host would: through the library's exported factory, its
 * numbered slots, the console items it registers and the engine's receive slot. The fixture puts a
 * scripted receive function into the slot, opens the library and leaves loading to the tests. A
 * typical test then loads the plugin, plays a script of datagrams, receives them through the slot
 * and compares return values, the slot's content and the recording host's trace. The receive slot,
 * the script and the engine's command words outlive a single test, so they have to be put back or
 * reset between tests.
 */
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_item_slots.h"
#include "facts_registry.h"
#include "heap_statistics.h"
#include "iserverplugin.h"
#include "mirewatch_library.h"
#include "mirewatch_texts.h"
#include "operator_texts.h"
#include "receive_slot.h"
#include "recording_cvar.h"
#include "recording_host.h"
#include "scripted_receive.h"
#include "tier0_receive.h"
#include "vstdlib/cvar.h"

using Lines = std::vector<std::string>;
using scripted_receive::EngineReceive;
using scripted_receive::Play;

namespace
{
TEST(MirewatchCreateInterface, OffersThePluginOnlyUnderItsExactName)
{
	std::string error;
	std::optional<MirewatchLibrary> library = MirewatchLibrary::Open(error);
	ASSERT_TRUE(library) << error;

	// An arbitrary marker: it must still be there after each call, which shows that the factory
	// writes no return code, whether it finds the name or not.
	int returnCode = 1234;
	EXPECT_EQ(library->CreateInterface(PLAPI_NAME, &returnCode), library->Plugin());
	EXPECT_EQ(returnCode, 1234);
	// Near misses in letter case, a longer and a shorter name, a trailing blank, nothing at all,
	// and another interface's name. A compare that ignores case or looks only at a prefix would
	// let one of them through.
	for (const char *pName :
		{"ismmplugin", "ISMMPLUGIN", "ISmmPluginX", "ISmmPlugin ", "ISmm", "", INTERFACEVERSION_ISERVERPLUGINCALLBACKS})
	{
		EXPECT_EQ(library->CreateInterface(pName, &returnCode), nullptr) << '"' << pName << '"';
		EXPECT_EQ(returnCode, 1234) << '"' << pName << '"';
	}
	EXPECT_EQ(library->CreateInterface(nullptr, &returnCode), nullptr);
	EXPECT_EQ(returnCode, 1234);
	EXPECT_EQ(library->CreateInterface(PLAPI_NAME, nullptr), library->Plugin());
}

// The library as Metamod:Source has it after loading the file: nothing loaded yet, the
// scripted base function in the receive slot.
class MirewatchPlugin : public testing::Test
{
protected:
	// The base function goes into the slot before the library is opened, so that a later load
	// finds it there and saves it as the function to call. Playing an empty script drops steps
	// that an earlier test left over.
	void SetUp() override
	{
		GiveBackReceiveSlot(scripted_receive::Base);
		Play({});
		std::string error;
		m_Library = MirewatchLibrary::Open(error);
		ASSERT_TRUE(m_Library) << error;
		m_Host.pExpectedPlugin = m_Library->Plugin();
	}

	// The order matters: the plugin is unloaded while its library is still open, and the slot is
	// given the system's receive before the library goes, so that it does not point into code that
	// has left memory. The cvar pointer is cleared because one test sets it to a local object.
	void TearDown() override
	{
		if (m_bLoaded)
			m_Library->Unload();
		GiveBackReceiveSlot(g_pfnTier0Receive);
		m_Library.reset();
		SetCVarIF(nullptr);
	}

	// A failed assertion returns from this helper only and leaves m_bLoaded false, so TearDown
	// does not unload a plugin that never loaded. The slot is read right after the load because
	// that is how the tests learn the address of the plugin's own receive function.
	void Load()
	{
		char error[64] = "";
		ASSERT_TRUE(m_Library->Load(&m_Host, error, sizeof(error)));
		m_bLoaded = true;
		m_pfnHook = ReadReceiveSlot();
	}

	// The flag is cleared even when the expectation fails, so TearDown does not unload a second
	// time.
	void Unload()
	{
		EXPECT_TRUE(m_Library->Unload());
		m_bLoaded = false;
	}

	// Finds an item by name among those the host recorded. A missing one is reported here but
	// still returned as null, so callers that use the pointer further assert on it themselves.
	ConCommandBase *Item(const char *pName)
	{
		ConCommandBase *pItem = m_Host.Find(pName);
		EXPECT_NE(pItem, nullptr) << pName;
		return pItem;
	}

	// What mire_status prints, taken off the trace.
	Lines Status()
	{
		// Earlier output is dropped first, so that the result holds the command's lines alone.
		m_Host.trace.clear();
		console_item_slots::Dispatch(Item("mire_status"));
		Lines printed;
		// The swap leaves the host's trace empty, which the pause test relies on when it expects
		// no output after its calls.
		printed.swap(m_Host.trace);
		return printed;
	}

	// Optional, so that the library can be closed at a chosen moment: in TearDown while m_Host
	// still exists, or in the middle of a test.
	std::optional<MirewatchLibrary> m_Library;
	RecordingHost m_Host;
	bool m_bLoaded = false;
	ReceiveHook m_pfnHook = nullptr;
};

TEST_F(MirewatchPlugin, DescribesItselfInItsSlots)
{
	EXPECT_EQ(m_Library->Call<int>(SMM_SLOT_API_VERSION), 10);
	EXPECT_STREQ(m_Library->Text(SMM_SLOT_NAME), "Mirewatch");
	EXPECT_STREQ(m_Library->Text(SMM_SLOT_DESCRIPTION), "Prevent DoS attack cause server lag");
	EXPECT_STREQ(m_Library->Text(SMM_SLOT_VERSION), "1.0.0.0");
	EXPECT_STREQ(m_Library->Text(SMM_SLOT_DATE), "Jun 22 2009");
	EXPECT_STREQ(m_Library->Text(SMM_SLOT_LOG_TAG), "MIRE");
	EXPECT_STRNE(m_Library->Text(SMM_SLOT_AUTHOR), "");
	EXPECT_STRNE(m_Library->Text(SMM_SLOT_URL), "");
	// The check two lines up that the address is not empty is needed for this one: strstr finds an
	// empty text in every text.
	EXPECT_NE(std::strstr(m_Library->Text(SMM_SLOT_LICENSE), m_Library->Text(SMM_SLOT_URL)), nullptr)
		<< "the licence gives the web address";
}

TEST_F(MirewatchPlugin, LoadInstallsTheHookThenRegistersItsItemsNewestFirst)
{
	char error[16];
	// The buffer is filled to its last byte, without a terminator, so the comparison of all 16
	// bytes below would notice even a lone zero written by the load.
	std::memset(error, 'e', sizeof(error));
	EXPECT_TRUE(m_Library->Load(&m_Host, error, sizeof(error)));
	m_bLoaded = true;

	// The enable line stands before the first registration, which shows that the hook goes in
	// before the host sees an item.
	EXPECT_EQ(m_Host.trace,
		(Lines{kEnableLine, "Register mire_enable", "Register mire_status", "Register mire_version",
			"Register mire_kernel", "Register mire_top"}));
	EXPECT_NE(ReadReceiveSlot(), &scripted_receive::Base);
	EXPECT_EQ(std::string(error, sizeof(error)), std::string(sizeof(error), 'e')) << "no error text is written";
}

struct ItemCase
{
	const char *name;
	bool isCommand;
	int flags;
	const char *help;
	const char *text; // a variable's text after load
};

TEST_F(MirewatchPlugin, ItemsHaveTheirNamesFlagsHelpAndDefaults)
{
	Load();
	const ItemCase cases[] = {{"mire_version", false, 0x2140, "Mirewatch Version", "1.0.0.0"},
		{"mire_status", true, 0, "", nullptr},
		{"mire_enable", false, 0, "   1 = Enable Mirewatch (default), 0 = Disable Mirewatch", "1"},
		{"mire_kernel", false, 0,
			"   1 = Drop empty datagrams in the system's kernel, a sample still counted (Linux only), 0 = Count them "
			"all (default)",
			"0"},
		{"mire_top", true, 0,
			"Prints the number of recorded senders, the empty-datagram rates and the top senders by count: mire_top "
			"[COUNT], COUNT 1 to 100, 10 when left out",
			nullptr}};
	for (const ItemCase &c : cases)
	{
		ConCommandBase *pItem = Item(c.name);
		ASSERT_NE(pItem, nullptr);
		EXPECT_STREQ(console_item_slots::Name(pItem), c.name);
		EXPECT_EQ(console_item_slots::IsCommand(pItem), c.isCommand) << c.name;
		EXPECT_EQ(console_item_slots::Flags(pItem), c.flags) << c.name;
		EXPECT_STREQ(console_item_slots::HelpText(pItem), c.help) << c.name;
		// Commands have a null text in the table and skip this check, as only a variable has a
		// value to read.
		if (c.text != nullptr)
		{
			EXPECT_STREQ(console_item_slots::GetString(pItem), c.text) << c.name;
		}
	}
}

TEST_F(MirewatchPlugin, CountsEmptyDatagramsThroughTheSlotAndListsThem)
{
	Load();
	Play({{0, {10, 0, 0, 2}, 1}, {0, {10, 0, 0, 1}, 1}, {0, {10, 0, 0, 2}, 2}, {40, {10, 0, 0, 3}, 1}});
	EXPECT_EQ(EngineReceive(), 25);
	EXPECT_EQ(EngineReceive(), 25);
	EXPECT_EQ(EngineReceive(), 25);
	EXPECT_EQ(EngineReceive(), 40);
	// The script has run out: the -1 for nothing waiting passes through and is not counted.
	EXPECT_EQ(EngineReceive(), -1);
	EXPECT_EQ(Status(), (Lines{kEnableLine, kHeaderLine, RowLine("10.0.0.2", 2), RowLine("10.0.0.1", 1), kFooterLine}));
}

struct EnableStep
{
	const char *text;
	Lines printed;
	bool hooked; // the slot holds the plugin's function, else the base one
};

TEST_F(MirewatchPlugin, EnableVariableSwitchesTheHookOnlyWhenItsTextChanges)
{
	Load();
	ConCommandBase *pEnable = Item("mire_enable");
	ASSERT_NE(pEnable, nullptr);
	// The steps build on each other, starting from the installed state after load. What counts is
	// whether the integer value is 1: "1.5" reads as 1 and changes nothing after "1", "2" takes
	// the hook out, and "-1" after "abc" finds it out already and prints nothing.
	const EnableStep steps[] = {{"0", {kDisableLine}, false}, {"0", {}, false}, {"1", {kEnableLine}, true},
		{"1.5", {}, true}, {"2", {kDisableLine}, false}, {"1", {kEnableLine}, true}, {"abc", {kDisableLine}, false},
		{"-1", {}, false}, {"1", {kEnableLine}, true}};
	for (const EnableStep &step : steps)
	{
		m_Host.trace.clear();
		console_item_slots::SetValue(pEnable, step.text);
		EXPECT_STREQ(console_item_slots::GetString(pEnable), step.text);
		EXPECT_EQ(m_Host.trace, step.printed) << "after \"" << step.text << '"';
		EXPECT_EQ(ReadReceiveSlot(), step.hooked ? m_pfnHook : &scripted_receive::Base)
			<< "after \"" << step.text << '"';
	}
}

TEST_F(MirewatchPlugin, DisabledHookLetsEmptyDatagramsThroughAndKeepsTheRecords)
{
	Load();
	Play({{0, {10, 0, 0, 1}, 1}, {0, {10, 0, 0, 1}, 1}});
	EngineReceive();
	console_item_slots::SetValue(Item("mire_enable"), "0");
	// With the hook out, the second datagram reaches the engine as a plain 0 and its sender's
	// count stays at 1.
	EXPECT_EQ(EngineReceive(), 0);
	EXPECT_EQ(Status(), (Lines{kDisableLine, kHeaderLine, RowLine("10.0.0.1", 1), kFooterLine}));
}

TEST_F(MirewatchPlugin, ReenablingSavesWhatTheSlotHoldsThen)
{
	Load();
	ConCommandBase *pEnable = Item("mire_enable");
	console_item_slots::SetValue(pEnable, "0");
	// Another function takes the slot while the hook is out. Had the plugin kept the function
	// saved at load, the calls below would list only "base", and unload would throw the interposed
	// function out of the slot.
	GiveBackReceiveSlot(scripted_receive::Interposed);
	console_item_slots::SetValue(pEnable, "1");

	Play({{0, {10, 0, 0, 1}, 1}});
	EXPECT_EQ(EngineReceive(), 25);
	EXPECT_EQ(scripted_receive::g_Calls, (Lines{"interposed", "base"}));
	Unload();
	EXPECT_EQ(ReadReceiveSlot(), &scripted_receive::Interposed);
}

TEST_F(MirewatchPlugin, VariableChangesReachTheEngineThroughVstdlib)
{
	RecordingCvar cvar;
	SetCVarIF(&cvar);
	Load();
	console_item_slots::SetValue(Item("mire_enable"), "0");
	console_item_slots::SetValue(Item("mire_enable"), "0");
	// Setting the same text again is still announced, as 0->0, although the hook has nothing to
	// switch then.
	EXPECT_EQ(cvar.changes, (Lines{"mire_enable:1->0", "mire_enable:0->0"}));
}

// The items as Metamod:Source and the engine's own code take them, knowing only the hosts'
// layout: found by name through the next links, set and read through the parent, run, and
// listed.
TEST_F(MirewatchPlugin, ItemsWorkInCodeWrittenOnlyFromTheHostsLayout)
{
	namespace abi = console_item_slots;
	FactsRegistry registry;
	// Set before the load, since the items are passed on to this list while the plugin registers
	// them.
	m_Host.pEngineList = &registry;
	Load();
	const std::vector<FactsRegistry::Outcome> listed(5, FactsRegistry::Outcome::Listed);
	EXPECT_EQ(m_Host.outcomes, listed);
	// The reverse of the registration order, as each new item goes to the head of the list.
	EXPECT_EQ(registry.Names(), (Lines{"mire_top", "mire_kernel", "mire_version", "mire_status", "mire_enable"}));
	// The name is looked up in capitals on purpose: the search ignores letter case.
	EXPECT_STREQ(abi::GetString(registry.Find("MIRE_VERSION")), "1.0.0.0");

	void *pEnable = registry.Find("mire_enable");
	ASSERT_NE(pEnable, nullptr);
	m_Host.trace.clear();
	abi::SetValue(pEnable, "0");
	EXPECT_EQ(abi::GetInt(pEnable), 0);
	EXPECT_EQ(m_Host.trace, Lines{kDisableLine});
	EXPECT_EQ(ReadReceiveSlot(), &scripted_receive::Base);

	m_Host.trace.clear();
	abi::Dispatch(registry.Find("mire_status"));
	EXPECT_EQ(m_Host.trace, (Lines{kDisableLine, kHeaderLine, kFooterLine}));
}

struct UnloadCase
{
	const char *enableText; // mire_enable's text before unload
	Lines printed;          // by unload
};

class MirewatchUnload : public MirewatchPlugin, public testing::WithParamInterface<UnloadCase>
{
};

TEST_P(MirewatchUnload, GivesTheSlotBackAndEmptiesTheList)
{
	Load();
	Play({{0, {10, 0, 0, 1}, 1}});
	EngineReceive();
	console_item_slots::SetValue(Item("mire_enable"), GetParam().enableText);
	// Cleared after the variable is set, so that the disable line printed by setting "0" is not
	// taken for output of the unload.
	m_Host.trace.clear();
	Unload();
	EXPECT_EQ(m_Host.trace, GetParam().printed);
	EXPECT_EQ(ReadReceiveSlot(), &scripted_receive::Base);
	EXPECT_EQ(Status(), (Lines{kDisableLine, kHeaderLine, kFooterLine}));
}

// With the hook already out of the slot, unload has nothing to say.
INSTANTIATE_TEST_SUITE_P(
	EnableTexts, MirewatchUnload, testing::Values(UnloadCase{"1", {kDisableLine}}, UnloadCase{"0", {}}));

TEST_F(MirewatchPlugin, PauseUnpauseAndQueriesChangeNothing)
{
	Load();
	Play({{0, {10, 0, 0, 1}, 1}});
	EngineReceive();
	const Lines before = Status();

	char error[16];
	std::memset(error, 'e', sizeof(error));
	// The running query is asked before and after the pause and unpause and has to answer true
	// both times.
	for (int slot : {SMM_SLOT_QUERY_RUNNING, SMM_SLOT_PAUSE, SMM_SLOT_UNPAUSE, SMM_SLOT_QUERY_RUNNING})
		EXPECT_TRUE(m_Library->CallWithErrorBuffer(slot, error, sizeof(error))) << "slot " << slot;
	m_Library->Call<void>(SMM_SLOT_ALL_PLUGINS_LOADED);
	EXPECT_EQ(m_Host.trace, Lines{});
	EXPECT_EQ(ReadReceiveSlot(), m_pfnHook);
	EXPECT_EQ(Status(), before);
	EXPECT_EQ(std::string(error, sizeof(error)), std::string(sizeof(error), 'e'));
}
TEST_F(MirewatchPlugin, LeavingMemoryGivesBackTheListStorage)
{
	// Taken with the library open but the plugin not loaded, so what is measured is what loading
	// and counting add.
	const size_t before = HeapBytesInUse();
	Load();
	std::vector<Datagram> script;
	for (unsigned char i = 0; i < 100; ++i)
		script.push_back({0, {10, 0, 1, i}, 1});
	Play(script);
	while (EngineReceive() == 25)
	{
	}
	EXPECT_GT(HeapBytesInUse(), before);

	// As if the host dropped the library without unloading the plugin first.
	GiveBackReceiveSlot(scripted_receive::Base);
	// Keeps TearDown from calling Unload on a library that is already closed.
	m_bLoaded = false;
	m_Library.reset();
	EXPECT_EQ(HeapBytesInUse(), before);
}

struct OddReceiveCase
{
	const char *label;
	int result;                // what the saved function reports
	std::optional<int> length; // the address length it reports, when not the record's own
	int expected;              // what the engine gets
	Lines rows;
};

class MirewatchOddReceive : public MirewatchPlugin, public testing::WithParamInterface<OddReceiveCase>
{
};

// A result other than 0 comes back as it is; an empty datagram is counted against the
// four address bytes of its record whatever length the record is said to have, and that
// length reaches the engine untouched.
TEST_P(MirewatchOddReceive, ResultAndSenderFollowTheRecordBytes)
{
	const OddReceiveCase &c = GetParam();
	Load();
	Play({{c.result, {192, 0, 2, 7}, 27005}});
	if (c.length)
		ReceiveScript::ReportLength(*c.length);
	char buffer[64];
	SenderRecord sender = {};
	int senderLength = sizeof(sender.bytes);
	// Called directly and not through EngineReceive, which keeps the reported address length to
	// itself.
	EXPECT_EQ(g_pVCR->Hook_recvfrom(7, buffer, sizeof(buffer), 0, sender.Pointer(), &senderLength), c.expected);
	EXPECT_EQ(senderLength, c.length.value_or(sizeof(sender.bytes)));
	Lines status = {kEnableLine, kHeaderLine};
	for (const std::string &row : c.rows)
		status.push_back(RowLine(row, 1));
	status.push_back(kFooterLine);
	EXPECT_EQ(Status(), status);
}

// In the record, two bytes of family and two of port come before the four address bytes. A length
// of 4 therefore ends before the address and 7 cuts off its last byte, yet both count against the
// whole 192.0.2.7. The result -2 is not 0, so it comes back unchanged and leaves no row.
INSTANTIATE_TEST_SUITE_P(Receives, MirewatchOddReceive,
	testing::Values(OddReceiveCase{"MinusTwo", -2, std::nullopt, -2, {}},
		OddReceiveCase{"LengthOfAddressEnd", 0, 7, 25, {"192.0.2.7"}},
		OddReceiveCase{"LengthOfPortOnly", 0, 4, 25, {"192.0.2.7"}},
		OddReceiveCase{"LengthZero", 0, 0, 25, {"192.0.2.7"}},
		OddReceiveCase{"LengthNegative", 0, -1, 25, {"192.0.2.7"}}),
	[](const testing::TestParamInfo<OddReceiveCase> &param) { return std::string(param.param.label); });

struct EnableTextCase
{
	std::string label;
	std::string text;
	bool installs; // its integer value is exactly 1
};

class MirewatchEnableText : public MirewatchPlugin, public testing::WithParamInterface<EnableTextCase>
{
};

// The texts that tell the item's rule from others (a text compare, a number read some other
// way, any value but 0), and long texts that the module's own copy of the item stores; how
// a text reads as a number is the SDK's, tested with the console items. Each starts from
// the other state, so that it shows its one switch and its one message.
TEST_P(MirewatchEnableText, InstallsOnlyForAnIntegerValueOfExactlyOne)
{
	Load();
	ConCommandBase *pEnable = Item("mire_enable");
	ASSERT_NE(pEnable, nullptr);
	if (GetParam().installs)
		console_item_slots::SetValue(pEnable, "0");
	m_Host.trace.clear();

	console_item_slots::SetValue(pEnable, GetParam().text.c_str());
	EXPECT_EQ(console_item_slots::GetString(pEnable), GetParam().text);
	EXPECT_EQ(m_Host.trace, Lines{GetParam().installs ? kEnableLine : kDisableLine});
	EXPECT_EQ(ReadReceiveSlot(), GetParam().installs ? m_pfnHook : &scripted_receive::Base);
	Play({{0, {10, 0, 0, 1}, 1}});
	EXPECT_EQ(EngineReceive(), GetParam().installs ? 25 : 0);
}

// "1e3" would be 1 to a reader that stops at the first character that is no digit, and "0x1" would
// be 1 to one that knows hexadecimal: both must leave the hook out. The two long texts have 300
// characters each and must be read back whole.
INSTANTIATE_TEST_SUITE_P(Texts, MirewatchEnableText,
	testing::Values(EnableTextCase{"Empty", "", false}, EnableTextCase{"LeadingBlank", " 1", true},
		EnableTextCase{"Exponent", "1e3", false}, EnableTextCase{"HexadecimalOne", "0x1", false},
		EnableTextCase{"LongOne", "1." + std::string(298, '0'), true},
		EnableTextCase{"LongWord", std::string(300, 'x'), false}),
	[](const testing::TestParamInfo<EnableTextCase> &param) { return param.param.label; });
struct TopCase
{
	std::vector<std::string> words; // as typed, the command's name first
	std::string printed;
};

// Joins the trace entries into one text without the leading name of the host call, so a comparison
// does not depend on how the output is split into calls. Only the first blank is cut: "ConPrint
// Attacker" gives " Attacker". An entry without a blank is kept whole, because npos + 1 wraps to
// 0.
std::string Joined(const Lines &lines)
{
	std::string text;
	for (const std::string &line : lines)
		text += line.substr(line.find(' ') + 1);
	return text;
}

// The senders with the highest counts first, as many as asked for; a count that is not one
// whole number from 1 to 100 gets the usage line and nothing else.
TEST_F(MirewatchPlugin, TopListsTheSendersWithTheHighestCountsFirst)
{
	Load();
	// The senders first arrive in the order 2, 1, 3 and end with counts of 1, 3 and 2, so the
	// expected order 1, 3, 2 cannot come from arrival or from the address.
	Play({{0, {10, 0, 0, 2}, 1}, {0, {10, 0, 0, 1}, 1}, {0, {10, 0, 0, 1}, 2}, {0, {10, 0, 0, 3}, 1},
		{0, {10, 0, 0, 1}, 1}, {0, {10, 0, 0, 3}, 1}});
	for (int i = 0; i < 6; ++i)
		EXPECT_EQ(EngineReceive(), 25);
	const std::string rows = MireTopRow(1, "10.0.0.1", 3) + MireTopRow(2, "10.0.0.3", 2) + MireTopRow(3, "10.0.0.2", 1);
	const TopCase cases[] = {
		{{"mire_top"}, TopHeadText("Empty datagrams counted", 3, 1048576, 3) + rows},
		{{"mire_top", "1"}, TopHeadText("Empty datagrams counted", 3, 1048576, 1) + MireTopRow(1, "10.0.0.1", 3)},
		{{"mire_top", "-1"}, TopUsageText("mire_top")},
		{{"mire_top", "1x"}, TopUsageText("mire_top")},
		{{"mire_top", "5", "5"}, TopUsageText("mire_top")},
	};
	for (const TopCase &c : cases)
	{
		// The words belong to an engine object shared by all recording hosts, which is why they
		// are cleared again at the end of the test.
		RecordingHost::engine.commandWords = c.words;
		m_Host.trace.clear();
		console_item_slots::Dispatch(Item("mire_top"));
		EXPECT_EQ(Joined(m_Host.trace), c.printed) << testing::PrintToString(c.words);
	}
	RecordingHost::engine.commandWords.clear();
}

// A host that offers no engine gives no words: the count is the default.
TEST_F(MirewatchPlugin, TopWithoutTheEnginesWordsShowsTheDefaultCount)
{
	class HostWithoutEngine : public RecordingHost
	{
	public:
		CreateInterfaceFn SDK_THISCALL engineFactory(bool) override { return nullptr; }
	} host;
	host.pExpectedPlugin = m_Library->Plugin();
	char error[64] = "";
	// Loaded by hand, since the fixture's Load would pass m_Host and not this host.
	ASSERT_TRUE(m_Library->Load(&host, error, sizeof(error)));
	m_bLoaded = true;
	// Twelve datagrams from one sender make a single record, so the head gives one sender and one
	// row shown.
	Play(std::vector<Datagram>(12, Datagram{0, {10, 0, 0, 1}, 1}));
	for (int i = 0; i < 12; ++i)
		EngineReceive();
	host.trace.clear();
	console_item_slots::Dispatch(host.Find("mire_top"));
	EXPECT_EQ(
		Joined(host.trace), TopHeadText("Empty datagrams counted", 1, 1048576, 1) + MireTopRow(1, "10.0.0.1", 12));
	Unload(); // while its host is there
}
} // namespace
