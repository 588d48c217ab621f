// Both modules in one process: whichever installs second saves the first one's hook and
// calls it, and unloading in the reverse order hands the slot back step by step.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_capture.h"
#include "console_item_slots.h"
#include "mirewatch_library.h"
#include "mirewatch_texts.h"
#include "operator_texts.h"
#include "quenchline_library.h"
#include "receive_slot.h"
#include "recording_host.h"
#include "scripted_receive.h"
#include "tier0_receive.h"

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
		// No item of an earlier test's copy of the library, which has left memory since.
		EngineFactories::Reset();
		std::string error;
		m_Quenchline = QuenchlineLibrary::Open(error);
		ASSERT_TRUE(m_Quenchline) << error;
		m_Mirewatch = MirewatchLibrary::Open(error);
		ASSERT_TRUE(m_Mirewatch) << error;
		m_Host.pExpectedPlugin = m_Mirewatch->Plugin();
	}

	void TearDown() override
	{
		GiveBackReceiveSlot(g_pfnTier0Receive);
		m_Mirewatch.reset();
		m_Quenchline.reset();
	}

	void LoadQuenchline()
	{
		ASSERT_TRUE(m_Quenchline->Load());
		// A load that re-activates the filter where it stands leaves the slot alone; one that
		// checks first puts the filter's checking function there.
		if (m_pfnFilter == nullptr)
			m_pfnFilter = ReadReceiveSlot();
		else if (SlotOwner() == "unknown")
			m_pfnFilterCheck = ReadReceiveSlot();
		Note("quenchline loaded");
	}

	void LoadMirewatch()
	{
		char error[64] = "";
		ASSERT_TRUE(m_Mirewatch->Load(&m_Host, error, sizeof(error)));
		if (m_pfnCounter == nullptr)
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

	void SetMireEnable(const char *pText)
	{
		console_item_slots::SetValue(m_Host.Find("mire_enable"), pText);
		Note(std::string("mire_enable ") + pText);
	}

	// The event and what the receive slot holds afterwards.
	void Note(const std::string &event) { m_Trace.push_back(event + ", slot " + SlotOwner()); }

	// One receive through the slot with the script given: its result and the base calls it took.
	void Receive(std::vector<Datagram> script)
	{
		Play(script);
		const int result = scripted_receive::EngineReceive();
		m_Trace.push_back(
			"receive " + std::to_string(result) + ", base x" + std::to_string(scripted_receive::g_Calls.size()));
	}

	// mirewatch's table rows.
	// mire_status's lines after its table.
	Trace MirewatchBelowTable()
	{
		const Trace status = MirewatchStatus();
		return Trace(std::find(status.begin(), status.end(), kFooterLine) + 1, status.end());
	}
	Trace MirewatchRows()
	{
		const Trace status = MirewatchStatus();
		return Trace(status.begin() + 2, std::find(status.begin(), status.end(), kFooterLine));
	}
	Trace MirewatchStatus()
	{
		m_Host.trace.clear();
		console_item_slots::Dispatch(m_Host.Find("mire_status"));
		return m_Host.trace;
	}
	// What qln_status prints after its total line.
	std::string QuenchlineBelowTotal()
	{
		m_Console.Clear();
		m_Quenchline->SetCommandClient(-1);
		console_item_slots::Dispatch(EngineFactories::cvar003.Find("qln_status"));
		const std::string &status = m_Console.messages;
		const size_t total = status.find(" packets total.\n");
		return total == std::string::npos ? status : status.substr(total + 16);
	}

	std::string SlotOwner() const
	{
		const ReceiveHook pfn = ReadReceiveSlot();
		if (pfn == &scripted_receive::Base)
			return "base";
		if (pfn == m_pfnFilter)
			return "quenchline";
		if (pfn == m_pfnFilterCheck)
			return "quenchline checking";
		if (pfn == m_pfnCounter)
			return "mirewatch";
		return "unknown";
	}

	ConsoleCapture m_Console; // quenchline's load notes the game's missing interface
	std::optional<QuenchlineLibrary> m_Quenchline;
	std::optional<MirewatchLibrary> m_Mirewatch;
	RecordingHost m_Host;
	ReceiveHook m_pfnFilter = nullptr;
	ReceiveHook m_pfnFilterCheck = nullptr;
	ReceiveHook m_pfnCounter = nullptr;
	Trace m_Trace;
};

const Datagram kEmpty = {0, {10, 0, 0, 1}, 27005};
const Datagram kEmptyFromOther = {0, {10, 0, 0, 2}, 27005};
const Datagram kData = {40, {10, 0, 0, 3}, 27005};

TEST_F(ReceiveChain, MirewatchOverQuenchlineSeesOnlyWhatQuenchlineLetsThrough)
{
	LoadQuenchline();
	LoadMirewatch();
	Receive({kEmpty, kData}); // quenchline swallows the empty one beneath mirewatch
	Receive({kEmpty, kEmptyFromOther});
	EXPECT_EQ(MirewatchRows(), Trace{});
	// Only the counter above has a hook beneath it, and says whose.
	EXPECT_EQ(MirewatchBelowTable(),
		Trace{"ConPrint " + HookBeneathText(std::string("quenchline") + dynlib::ModuleSuffix())});
	EXPECT_EQ(QuenchlineBelowTotal(), "");
	UnloadMirewatch();
	Receive({kEmpty, kData});
	UnloadQuenchline();
	Receive({kEmpty});

	const Trace expected = {"quenchline loaded, slot quenchline", "mirewatch loaded, slot mirewatch",
		"receive 40, base x2", "receive -1, base x3", "mirewatch unloaded, slot quenchline", "receive 40, base x2",
		"quenchline unloaded, slot base", "receive 0, base x1"};
	EXPECT_EQ(m_Trace, expected);
}

TEST_F(ReceiveChain, QuenchlineOverMirewatchGetsEmptyDatagramsAsTwentyFive)
{
	LoadMirewatch();
	LoadQuenchline();
	Receive({kEmpty, kData}); // mirewatch counts the empty one and quenchline passes its 25 on
	Receive({kData});
	EXPECT_EQ(MirewatchRows(), Trace{RowLine("10.0.0.1", 1)});
	EXPECT_EQ(MirewatchBelowTable(), Trace{});
	EXPECT_EQ(QuenchlineBelowTotal(), HookBeneathText(std::string("mirewatch_mm") + dynlib::ModuleSuffix()));
	UnloadQuenchline();
	Receive({kEmpty});
	EXPECT_EQ(MirewatchRows(), Trace{RowLine("10.0.0.1", 2)});
	UnloadMirewatch();
	Receive({kEmpty});

	const Trace expected = {"mirewatch loaded, slot mirewatch", "quenchline loaded, slot quenchline",
		"receive 25, base x1", "receive 40, base x1", "quenchline unloaded, slot mirewatch", "receive 25, base x1",
		"mirewatch unloaded, slot base", "receive 0, base x1"};
	EXPECT_EQ(m_Trace, expected);
}

// Out of the reverse order, or switched off beneath the other module, a module stays in the
// chain passing everything through until a receive finds it in the slot; loaded or switched
// on again meanwhile, it works where it stands once it knows the module above still calls it.
struct OutOfOrderCase
{
	const char *label;
	std::vector<std::string> steps;
	Trace expected;
};

class ReceiveChainOutOfOrder : public ReceiveChain, public testing::WithParamInterface<OutOfOrderCase>
{
protected:
	void Apply(const std::string &step)
	{
		if (step == "Qi")
			LoadQuenchline();
		else if (step == "Qr")
			UnloadQuenchline();
		else if (step == "Mi")
			LoadMirewatch();
		else if (step == "Mr")
			UnloadMirewatch();
		else if (step == "M0" || step == "M1")
			SetMireEnable(step == "M0" ? "0" : "1");
		else if (step == "rx")
		{
			// A transparent hook found in the slot leaves during the receive.
			Receive({kEmpty, kEmptyFromOther});
			m_Trace.back() += ", slot " + SlotOwner();
		}
	}
};

TEST_P(ReceiveChainOutOfOrder, TraceShowsTheChain)
{
	for (const std::string &step : GetParam().steps)
		Apply(step);
	EXPECT_EQ(m_Trace, GetParam().expected);
	// Each case ends with nothing in the chain, for the next case in this process.
	EXPECT_EQ(ReadReceiveSlot(), &scripted_receive::Base);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReceiveChainOutOfOrder,
	testing::Values(OutOfOrderCase{"QuenchlineUnloadedBeneathMirewatch", {"Qi", "Mi", "Qr", "rx", "Mr", "rx", "rx"},
						{"quenchline loaded, slot quenchline", "mirewatch loaded, slot mirewatch",
							"quenchline unloaded, slot mirewatch", "receive 25, base x1, slot mirewatch",
							"mirewatch unloaded, slot quenchline", "receive 0, base x1, slot base",
							"receive 0, base x1, slot base"}},
		OutOfOrderCase{"MirewatchUnloadedBeneathQuenchline", {"Mi", "Qi", "Mr", "rx", "Qr", "rx"},
			{"mirewatch loaded, slot mirewatch", "quenchline loaded, slot quenchline",
				"mirewatch unloaded, slot quenchline", "receive -1, base x3, slot quenchline",
				"quenchline unloaded, slot mirewatch", "receive 0, base x1, slot base"}},
		OutOfOrderCase{"MireEnableOffBeneathQuenchlineKeepsTheFilter",
			{"Mi", "Qi", "M0", "rx", "M1", "rx", "Qr", "Mr", "rx"},
			{"mirewatch loaded, slot mirewatch", "quenchline loaded, slot quenchline", "mire_enable 0, slot quenchline",
				"receive -1, base x3, slot quenchline", "mire_enable 1, slot quenchline",
				"receive 25, base x1, slot quenchline", "quenchline unloaded, slot mirewatch",
				"mirewatch unloaded, slot base", "receive 0, base x1, slot base"}},
		OutOfOrderCase{"QuenchlineReloadedBeneathMirewatchFiltersWhereItStands",
			{"Qi", "Mi", "Qr", "rx", "Qi", "rx", "Mr", "Qr", "rx"},
			{"quenchline loaded, slot quenchline", "mirewatch loaded, slot mirewatch",
				"quenchline unloaded, slot mirewatch", "receive 25, base x1, slot mirewatch",
				"quenchline loaded, slot mirewatch", "receive -1, base x3, slot mirewatch",
				"mirewatch unloaded, slot quenchline", "quenchline unloaded, slot base",
				"receive 0, base x1, slot base"}},
		// No receive since the unload shows whether mirewatch still calls it: quenchline
		// holds the slot for a receive, finds itself called again and goes back beneath.
		OutOfOrderCase{"QuenchlineReloadedAtOnceBeneathMirewatchChecksFirst",
			{"Qi", "Mi", "Qr", "Qi", "rx", "rx", "Mr", "Qr", "rx"},
			{"quenchline loaded, slot quenchline", "mirewatch loaded, slot mirewatch",
				"quenchline unloaded, slot mirewatch", "quenchline loaded, slot quenchline checking",
				"receive 25, base x1, slot mirewatch", "receive -1, base x3, slot mirewatch",
				"mirewatch unloaded, slot quenchline", "quenchline unloaded, slot base",
				"receive 0, base x1, slot base"}}),
	[](const testing::TestParamInfo<OutOfOrderCase> &param) { return std::string(param.param.label); });
} // namespace
