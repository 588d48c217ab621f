// Both modules in one process: whichever installs second saves the first one's hook and
// calls it, and unloading in the reverse order hands the slot back step by step.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_capture.h"
#include "console_item_slots.h"
#include "mirewatch_library.h"
#include "mirewatch_texts.h"
#include "quenchline_library.h"
#include "receive_slot.h"
#include "recording_host.h"
#include "scripted_receive.h"

using Trace = std::vector<std::string>;
using scripted_receive::Play;

namespace
{
class ReceiveChain : public testing::Test
{
protected:
	void SetUp() override
	{
		GiveBackReceiveSlot(scripted_receive::Base);
		Play({});
		std::string error;
		m_Quenchline = QuenchlineLibrary::Open(error);
		ASSERT_TRUE(m_Quenchline) << error;
		m_Mirewatch = MirewatchLibrary::Open(error);
		ASSERT_TRUE(m_Mirewatch) << error;
		m_Host.pExpectedPlugin = m_Mirewatch->Plugin();
	}

	void TearDown() override
	{
		GiveBackReceiveSlot(VCR_GetDefaultTable()->Hook_recvfrom);
		m_Mirewatch.reset();
		m_Quenchline.reset();
	}

	void LoadQuenchline()
	{
		ASSERT_TRUE(m_Quenchline->Load());
		m_pfnFilter = ReadReceiveSlot();
		Note("quenchline loaded");
	}

	void LoadMirewatch()
	{
		char error[64] = "";
		ASSERT_TRUE(m_Mirewatch->Load(&m_Host, error, sizeof(error)));
		m_pfnCounter = ReadReceiveSlot();
		Note("mirewatch loaded");
	}

	void UnloadQuenchline()
	{
		m_Quenchline->Unload();
		Note("quenchline unloaded");
	}

	void UnloadMirewatch()
	{
		EXPECT_TRUE(m_Mirewatch->Unload());
		Note("mirewatch unloaded");
	}

	// The event and what the receive slot holds afterwards.
	void Note(const std::string &event) { m_Trace.push_back(event + ", slot " + SlotOwner()); }

	// One receive through the slot with the script given: its result and the base calls it took.
	void Receive(std::vector<scripted_receive::Step> script)
	{
		Play(script);
		const int result = scripted_receive::EngineReceive();
		m_Trace.push_back("receive " + std::to_string(result) + ", base x" + std::to_string(scripted_receive::g_Calls.size()));
	}

	// mirewatch's table rows.
	Trace MirewatchRows()
	{
		m_Host.trace.clear();
		console_item_slots::Dispatch(m_Host.Find("mire_status"));
		return Trace(m_Host.trace.begin() + 2, m_Host.trace.end() - 1);
	}

	std::string SlotOwner() const
	{
		const ReceiveHook pfn = ReadReceiveSlot();
		if (pfn == &scripted_receive::Base)
			return "base";
		if (pfn == m_pfnFilter)
			return "quenchline";
		if (pfn == m_pfnCounter)
			return "mirewatch";
		return "unknown";
	}

	ConsoleCapture m_Console; // quenchline's load notes the game's missing interface
	std::optional<QuenchlineLibrary> m_Quenchline;
	std::optional<MirewatchLibrary> m_Mirewatch;
	RecordingHost m_Host;
	ReceiveHook m_pfnFilter = nullptr;
	ReceiveHook m_pfnCounter = nullptr;
	Trace m_Trace;
};

const scripted_receive::Step kEmpty = {0, {10, 0, 0, 1}, 27005};
const scripted_receive::Step kEmptyFromOther = {0, {10, 0, 0, 2}, 27005};
const scripted_receive::Step kData = {40, {10, 0, 0, 3}, 27005};

TEST_F(ReceiveChain, MirewatchOverQuenchlineSeesOnlyWhatQuenchlineLetsThrough)
{
	LoadQuenchline();
	LoadMirewatch();
	Receive({kEmpty, kData}); // quenchline swallows the empty one beneath mirewatch
	Receive({kEmpty, kEmptyFromOther});
	EXPECT_EQ(MirewatchRows(), Trace{});
	UnloadMirewatch();
	Receive({kEmpty, kData});
	UnloadQuenchline();
	Receive({kEmpty});

	const Trace expected = {"quenchline loaded, slot quenchline", "mirewatch loaded, slot mirewatch",
		"receive 40, base x2", "receive -1, base x3", "mirewatch unloaded, slot quenchline",
		"receive 40, base x2", "quenchline unloaded, slot base", "receive 0, base x1"};
	EXPECT_EQ(m_Trace, expected);
}

TEST_F(ReceiveChain, QuenchlineOverMirewatchGetsEmptyDatagramsAsTwentyFive)
{
	LoadMirewatch();
	LoadQuenchline();
	Receive({kEmpty, kData}); // mirewatch counts the empty one and quenchline passes its 25 on
	Receive({kData});
	EXPECT_EQ(MirewatchRows(), Trace{RowLine("10.0.0.1", 1)});
	UnloadQuenchline();
	Receive({kEmpty});
	EXPECT_EQ(MirewatchRows(), Trace{RowLine("10.0.0.1", 2)});
	UnloadMirewatch();
	Receive({kEmpty});

	const Trace expected = {"mirewatch loaded, slot mirewatch", "quenchline loaded, slot quenchline",
		"receive 25, base x1", "receive 40, base x1", "quenchline unloaded, slot mirewatch",
		"receive 25, base x1", "mirewatch unloaded, slot base", "receive 0, base x1"};
	EXPECT_EQ(m_Trace, expected);
}
} // namespace
