// The loaded plugin given what the engine or an operator should not give it: an odd receive
// result, sender records whose length is too short, and mire_enable texts that are no plain
// number, each set through the registered item as the engine sets it.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_item_slots.h"
#include "mirewatch_library.h"
#include "mirewatch_texts.h"
#include "receive_slot.h"
#include "recording_host.h"
#include "scripted_receive.h"
#include "tier0_receive.h"

using Lines = std::vector<std::string>;

namespace
{
// The engine's receive playing the script, then reporting this address length when set.
std::optional<int> g_ReportedLength;
int ScriptWithLength(int s, char *buf, int len, int flags, sockaddr *from, int *fromlen)
{
	const int result = scripted_receive::Base(s, buf, len, flags, from, fromlen);
	if (g_ReportedLength && fromlen != nullptr)
		*fromlen = *g_ReportedLength;
	return result;
}

class MirewatchBadInput : public testing::Test
{
protected:
	void SetUp() override
	{
		g_ReportedLength.reset();
		GiveBackReceiveSlot(ScriptWithLength);
		scripted_receive::Play({});
		std::string error;
		m_Library = MirewatchLibrary::Open(error);
		ASSERT_TRUE(m_Library) << error;
		m_Host.pExpectedPlugin = m_Library->Plugin();
		char loadError[64] = "";
		ASSERT_TRUE(m_Library->Load(&m_Host, loadError, sizeof(loadError)));
		m_pfnHook = ReadReceiveSlot();
		m_Host.trace.clear();
	}
	void TearDown() override
	{
		if (m_Library)
			m_Library->Unload();
		GiveBackReceiveSlot(g_pfnTier0Receive);
		m_Library.reset();
	}

	ConCommandBase *Item(const char *pName) const { return m_Host.Find(pName); }
	// What mire_status prints.
	Lines Status()
	{
		m_Host.trace.clear();
		console_item_slots::Dispatch(Item("mire_status"));
		return m_Host.trace;
	}

	std::optional<MirewatchLibrary> m_Library;
	RecordingHost m_Host;
	ReceiveHook m_pfnHook = nullptr;
};

struct ReceiveCase
{
	const char *label;
	int result;                // what the saved function reports
	std::optional<int> length; // the address length it reports, when not the record's own
	int expected;              // what the engine gets
	Lines rows;
};

class MirewatchOddReceive : public MirewatchBadInput, public testing::WithParamInterface<ReceiveCase>
{
};

// A result other than 0 comes back as it is; an empty datagram is counted against the
// four address bytes of its record whatever length the record is said to have, and that
// length reaches the engine untouched.
TEST_P(MirewatchOddReceive, ResultAndSenderFollowTheRecordBytes)
{
	const ReceiveCase &c = GetParam();
	g_ReportedLength = c.length;
	scripted_receive::Play({{c.result, {192, 0, 2, 7}, 27005}});
	char buffer[64];
	SenderRecord sender = {};
	int senderLength = sizeof(sender.bytes);
	EXPECT_EQ(g_pVCR->Hook_recvfrom(7, buffer, sizeof(buffer), 0, sender.Pointer(), &senderLength), c.expected);
	EXPECT_EQ(senderLength, c.length.value_or(sizeof(sender.bytes)));
	Lines status = {kEnableLine, kHeaderLine};
	for (const std::string &row : c.rows)
		status.push_back(RowLine(row, 1));
	status.push_back(kFooterLine);
	EXPECT_EQ(Status(), status);
}

INSTANTIATE_TEST_SUITE_P(Receives, MirewatchOddReceive,
	testing::Values(ReceiveCase{"MinusTwo", -2, std::nullopt, -2, {}},
		ReceiveCase{"LengthOfAddressEnd", 0, 7, 25, {"192.0.2.7"}},
		ReceiveCase{"LengthOfPortOnly", 0, 4, 25, {"192.0.2.7"}}, ReceiveCase{"LengthZero", 0, 0, 25, {"192.0.2.7"}},
		ReceiveCase{"LengthNegative", 0, -1, 25, {"192.0.2.7"}}),
	[](const testing::TestParamInfo<ReceiveCase> &param) { return std::string(param.param.label); });

struct EnableTextCase
{
	std::string label;
	std::string text;
	bool installs; // its integer value (decimal, truncated, held within int) is exactly 1
};

class MirewatchEnableText : public MirewatchBadInput, public testing::WithParamInterface<EnableTextCase>
{
};

// Starts from the other state, so that each text shows its one switch and its one message.
TEST_P(MirewatchEnableText, InstallsOnlyForAnIntegerValueOfExactlyOne)
{
	ConCommandBase *pEnable = Item("mire_enable");
	ASSERT_NE(pEnable, nullptr);
	if (GetParam().installs)
		console_item_slots::SetValue(pEnable, "0");
	m_Host.trace.clear();

	console_item_slots::SetValue(pEnable, GetParam().text.c_str());
	EXPECT_EQ(console_item_slots::GetString(pEnable), GetParam().text);
	EXPECT_EQ(m_Host.trace, Lines{GetParam().installs ? kEnableLine : kDisableLine});
	EXPECT_EQ(ReadReceiveSlot(), GetParam().installs ? m_pfnHook : &ScriptWithLength);
	scripted_receive::Play({{0, {10, 0, 0, 1}, 1}});
	EXPECT_EQ(scripted_receive::EngineReceive(), GetParam().installs ? 25 : 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, MirewatchEnableText,
	testing::Values(EnableTextCase{"Empty", "", false}, EnableTextCase{"LeadingBlank", " 1", true},
		EnableTextCase{"Exponent", "1e3", false}, EnableTextCase{"Hexadecimal", "0x10", false},
		EnableTextCase{"HexadecimalOne", "0x1", false}, EnableTextCase{"NegativeZero", "-0", false},
		EnableTextCase{"BeyondInt", "999999999999", false},
		EnableTextCase{"LongNumber", "1" + std::string(299, '0'), false},
		EnableTextCase{"LongOne", "1." + std::string(298, '0'), true},
		EnableTextCase{"LongWord", std::string(300, 'x'), false}),
	[](const testing::TestParamInfo<EnableTextCase> &param) { return param.param.label; });
} // namespace
