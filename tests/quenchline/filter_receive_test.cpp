#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "allocator_substitute.h"
#include "client_net_channel.h"
#include "console_items.h"
#include "fake_engine_server.h"
#include "filter_receive.h"
#include "linked_over.h"
#include "local_time_playback.h"
#include "offender_registry.h"
#include "platform_sockets.h"
#include "player_list.h"
#include "scripted_receive.h"
#include "server_plugin.h"
#include "temp_dir.h"

namespace
{
const std::string A = "192.0.2.1";
const std::string B = "198.51.100.2";
const std::string C = "203.0.113.3";

// The filter as the engine's receive slot sees it, with the replaced function playing a
// script and the attacker log writing into a temporary game directory.
class FilterReceiveTest : public testing::Test
{
protected:
	void SetUp() override
	{
		g_OffenderRegistry.Clear();
		qln_enable.SetValue("1");
		qln_log.SetValue("0");
		std::filesystem::create_directories(m_GameDir.path / "addons" / "qln");
		m_Engine.gameDir = m_GameDir.path.string();
		g_pEngineServer = &m_Engine;
		// The engine's receive loop ends before each test: nothing swallowed in it yet.
		ReceiveScript::Play({{-1}});
		Receive();
		m_TotalBefore = g_OffenderRegistry.BlockedPackets();
	}
	void TearDown() override
	{
		g_pEngineServer = nullptr;
		qln_enable.SetValue("1");
		qln_log.SetValue("0");
	}

	int Receive() { return m_Call.Through(FilterReceive); }

	// "address xN" for each record, in registry order.
	static std::vector<std::string> Records()
	{
		std::vector<std::string> records;
		for (int i = 0; i < g_OffenderRegistry.Count(); ++i)
			records.push_back(
				Dotted(g_OffenderRegistry.At(i).ip) + " x" + std::to_string(g_OffenderRegistry.At(i).occurrences));
		return records;
	}

	// The senders the log file names, in line order.
	std::vector<std::string> Logged() const
	{
		std::vector<std::string> senders;
		std::istringstream lines(ReadBytes(m_GameDir.path / "addons" / "qln" / "log.txt"));
		for (std::string line; std::getline(lines, line);)
		{
			const size_t start = line.find("] Blocked ") + 10;
			senders.push_back(line.substr(start, line.find_last_of('.') - start));
		}
		return senders;
	}

	int Swallowed() const { return g_OffenderRegistry.BlockedPackets() - m_TotalBefore; }

	LinkedOver m_Filter{g_FilterLink, ReceiveScript::Receive};
	LocalTimePlayback m_Time;
	TempDir m_GameDir;
	FakeEngineServer m_Engine;
	ReceiveCall m_Call;
	int m_TotalBefore = 0;
};

class FilterReceiveDisabled : public FilterReceiveTest, public testing::WithParamInterface<const char *>
{
};

TEST_P(FilterReceiveDisabled, HandsBackTheEmptyDatagramAndCountsNothing)
{
	qln_enable.SetValue(GetParam());
	qln_log.SetValue("1");
	ReceiveScript::Play({{0, "10.0.0.1"}});
	EXPECT_EQ(Receive(), 0);
	EXPECT_EQ(ReceiveScript::Calls().size(), 1u);
	EXPECT_TRUE(Records().empty());
	EXPECT_EQ(Swallowed(), 0);
	EXPECT_TRUE(Logged().empty());
}

INSTANTIATE_TEST_SUITE_P(SwitchTexts, FilterReceiveDisabled, testing::Values("0", "0.9"));

TEST_F(FilterReceiveTest, SwallowsEmptyDatagramsUntilOneWithPayload)
{
	qln_log.SetValue("1");
	m_Call.fromlen = 128; // each attempt gets what the one before left
	ReceiveScript::Play(
		{{0, A, 1000}, {0, A, 1000}, {0, B}, {40, C, 2000, "the forty bytes of C's datagram, in full"}});

	EXPECT_EQ(Receive(), 40);
	EXPECT_EQ(ReceiveScript::Calls(), (std::vector<std::string>{"7 64 0 128", "7 64 0 16", "7 64 0 16", "7 64 0 16"}));
	EXPECT_EQ(m_Call.Payload(40), "the forty bytes of C's datagram, in full");
	EXPECT_EQ(m_Call.from.Address(), C);
	EXPECT_EQ(m_Call.from.Port(), 2000);
	EXPECT_EQ(Records(), (std::vector<std::string>{A + " x2", B + " x1"}));
	EXPECT_EQ(Swallowed(), 3);
	EXPECT_EQ(Logged(), (std::vector<std::string>{A, B}));
}

TEST_F(FilterReceiveTest, NegativeResultEndsTheLoopUnchanged)
{
	ReceiveScript::Play({{0, A}, {-1}});
	EXPECT_EQ(Receive(), -1);
	EXPECT_EQ(Records(), std::vector<std::string>{A + " x1"});
	EXPECT_EQ(Swallowed(), 1);
	EXPECT_TRUE(Logged().empty()); // qln_log is off
}

class FilterReceiveFirstResult : public FilterReceiveTest, public testing::WithParamInterface<int>
{
};

TEST_P(FilterReceiveFirstResult, OtherThanEmptyIsReturnedAtOnce)
{
	ReceiveScript::Play({{GetParam(), A}, {0, B}});
	EXPECT_EQ(Receive(), GetParam());
	EXPECT_EQ(ReceiveScript::Calls().size(), 1u);
	EXPECT_TRUE(Records().empty());
	EXPECT_EQ(Swallowed(), 0);
}

INSTANTIATE_TEST_SUITE_P(Results, FilterReceiveFirstResult, testing::Values(1, 40, -1, -10054));

TEST_F(FilterReceiveTest, FullRegistrySwallowsNewSendersWithoutRecordOrLine)
{
	qln_log.SetValue("1");
	for (int i = 0; i < MAX_BLOCKED_IPS; ++i)
		g_OffenderRegistry.Add(Ip("10.0." + std::to_string(i >> 8) + "." + std::to_string(i & 0xFF)));
	const std::string d = "203.0.113.99";
	ReceiveScript::Play({{0, d}, {0, "10.0.0.0"}, {12, A, 1, "twelve bytes"}});

	EXPECT_EQ(Receive(), 12);
	EXPECT_EQ(g_OffenderRegistry.Count(), MAX_BLOCKED_IPS);
	EXPECT_EQ(g_OffenderRegistry.Find(Ip(d)), -1);
	EXPECT_EQ(g_OffenderRegistry.At(0).occurrences, 2);
	EXPECT_EQ(Swallowed(), 2);
	EXPECT_TRUE(Logged().empty());
}

TEST_F(FilterReceiveTest, SenderIsNewAgainAfterClear)
{
	qln_log.SetValue("1");
	ReceiveScript::Play({{0, A}, {-1}});
	Receive();
	g_OffenderRegistry.Clear();
	ReceiveScript::Play({{0, A}, {-1}});
	Receive();

	EXPECT_EQ(Records(), std::vector<std::string>{A + " x1"});
	EXPECT_EQ(Logged(), (std::vector<std::string>{A, A}));
	EXPECT_EQ(Swallowed(), 2);
}

TEST_F(FilterReceiveTest, PortsOfOneAddressAreOneSender)
{
	ReceiveScript::Play({{0, A, 1000}, {0, A, 2000}, {-1}});
	Receive();
	EXPECT_EQ(Records(), std::vector<std::string>{A + " x2"});
}

TEST_F(FilterReceiveTest, LogSwitchCountsForSendersFirstSeenAfterIt)
{
	ReceiveScript::Play({{0, A}, {0, A, 27015, "", [] { qln_log.SetValue("1"); }}, {0, B}, {-1}});
	Receive();
	EXPECT_EQ(Records(), (std::vector<std::string>{A + " x2", B + " x1"}));
	EXPECT_EQ(Logged(), std::vector<std::string>{B});
}

TEST_F(FilterReceiveTest, EnableSwitchIsReadOncePerCall)
{
	ReceiveScript::Play({{0, A}, {0, A, 27015, "", [] { qln_enable.SetValue("0"); }}, {-1}});
	EXPECT_EQ(Receive(), -1);
	EXPECT_EQ(Records(), std::vector<std::string>{A + " x2"});
}

TEST_F(FilterReceiveTest, WithoutSenderRecordEmptyDatagramsOnlyCount)
{
	qln_log.SetValue("1");
	ReceiveScript::Play({{0}, {0}, {-1}});
	char buffer[16];
	EXPECT_EQ(FilterReceive(7, buffer, sizeof(buffer), 0, nullptr, nullptr), -1);
	EXPECT_EQ(ReceiveScript::Calls(), (std::vector<std::string>{"7 16 0 -", "7 16 0 -", "7 16 0 -"}));
	EXPECT_EQ(Swallowed(), 2);
	EXPECT_TRUE(Records().empty());
	EXPECT_TRUE(Logged().empty());
}

TEST_F(FilterReceiveTest, WithoutStorageSendersAreSwallowedUnrecorded)
{
	{
		AllocatorSubstitute allocator;
		allocator.failing = true;
		ReceiveScript::Play({{0, A}, {0, A}, {-1}});
		EXPECT_EQ(Receive(), -1);
		EXPECT_TRUE(Records().empty());
		EXPECT_EQ(Swallowed(), 2);
	}
	ReceiveScript::Play({{0, A}, {-1}});
	Receive();
	EXPECT_EQ(Records(), std::vector<std::string>{A + " x1"});
}

// A line is written only for a sender that is recorded; one that cannot be stored is new
// again at every datagram and would otherwise be logged, a file opened, each time.
TEST_F(FilterReceiveTest, SenderThatCannotBeStoredGetsNoLine)
{
	qln_log.SetValue("1");
	{
		AllocatorSubstitute allocator;
		allocator.failing = true;
		ReceiveScript::Play({{0, A}, {0, A}, {0, B}, {-1}});
		EXPECT_EQ(Receive(), -1);
		EXPECT_TRUE(Records().empty());
		EXPECT_TRUE(Logged().empty());
	}
	ReceiveScript::Play({{0, A}, {0, A}, {-1}});
	Receive();
	EXPECT_EQ(Logged(), std::vector<std::string>{A});
}

struct BudgetCase
{
	const char *label;
	int empties;        // empty datagrams waiting, then one with a payload
	int firstResult;    // what the first call returns
	int firstSwallowed; // and how many it swallowed
};

class FilterReceiveBudget : public FilterReceiveTest, public testing::WithParamInterface<BudgetCase>
{
};

// A flood faster than the receive loop must not hold the engine in one receive: after the
// budget the call says nothing is waiting, and the next call carries on where it stopped.
TEST_P(FilterReceiveBudget, EndsTheCallAsWouldBlockAfterTheBudget)
{
	const BudgetCase &c = GetParam();
	std::vector<Datagram> script(static_cast<size_t>(c.empties), Datagram{0, A});
	script.push_back({40, B, 27015, "payload"});
	ReceiveScript::Play(script);
	SetLastSocketError(0);
	EXPECT_EQ(Receive(), c.firstResult);
	EXPECT_EQ(Swallowed(), c.firstSwallowed);
	EXPECT_EQ(ReceiveScript::Calls().size(), static_cast<size_t>(c.firstSwallowed) + (c.firstResult == 40 ? 1 : 0));
	if (c.firstResult == -1)
	{
		EXPECT_EQ(LastSocketError(), SOCKET_ERROR_WOULD_BLOCK);
		EXPECT_EQ(Receive(), 40);
		EXPECT_EQ(m_Call.Payload(40).substr(0, 7), "payload");
	}
	EXPECT_EQ(Swallowed(), c.empties);
	EXPECT_EQ(Records(), std::vector<std::string>{A + " x" + std::to_string(c.empties)});
	EXPECT_EQ(ReceiveScript::Remaining(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Floods, FilterReceiveBudget,
	testing::Values(BudgetCase{"OneBelow", MAX_SWALLOWED_PER_RECEIVE_LOOP - 1, 40, MAX_SWALLOWED_PER_RECEIVE_LOOP - 1},
		BudgetCase{"Exactly", MAX_SWALLOWED_PER_RECEIVE_LOOP, -1, MAX_SWALLOWED_PER_RECEIVE_LOOP},
		BudgetCase{"Beyond", MAX_SWALLOWED_PER_RECEIVE_LOOP + 10, -1, MAX_SWALLOWED_PER_RECEIVE_LOOP}),
	[](const testing::TestParamInfo<BudgetCase> &param) { return std::string(param.param.label); });

struct MixedFloodCase
{
	const char *label;
	int emptiesBetweenPayloads; // one datagram with a payload after each this many empty ones
};

class FilterReceiveMixedFlood : public FilterReceiveTest, public testing::WithParamInterface<MixedFloodCase>
{
};

// Players stay connected during a flood, so payload comes between the empty datagrams: it
// must not start the budget over, or the engine's receive loop would never end.
TEST_P(FilterReceiveMixedFlood, EngineLoopEndsWithinTheBudgetWhateverPayloadComesBetween)
{
	const int between = GetParam().emptiesBetweenPayloads;
	const int kLoopsCut = 3;
	const int kEmpties = kLoopsCut * MAX_SWALLOWED_PER_RECEIVE_LOOP + 7;
	std::vector<Datagram> script;
	int payloads = 0;
	for (int i = 1; i <= kEmpties; ++i)
	{
		script.push_back({0, A});
		if (i % between == 0)
			script.push_back({40, B, 27015, "payload"}), ++payloads;
	}
	ReceiveScript::Play(script);

	int received = 0;
	for (int loop = 0; loop <= kLoopsCut; ++loop)
	{
		SCOPED_TRACE(loop);
		// One receive loop of the engine: it receives until it gets a negative result.
		const int swallowedBefore = Swallowed();
		SetLastSocketError(0);
		int result = 0;
		while ((result = Receive()) >= 0)
		{
			ASSERT_EQ(result, 40);
			ASSERT_LE(Swallowed() - swallowedBefore, MAX_SWALLOWED_PER_RECEIVE_LOOP);
			++received;
		}
		if (loop < kLoopsCut)
		{
			EXPECT_EQ(Swallowed() - swallowedBefore, MAX_SWALLOWED_PER_RECEIVE_LOOP);
			EXPECT_EQ(LastSocketError(), SOCKET_ERROR_WOULD_BLOCK);
		}
		else
			EXPECT_EQ(ReceiveScript::Calls().back(), "exhausted"); // the flood's end
	}
	EXPECT_EQ(received, payloads);
	EXPECT_EQ(Swallowed(), kEmpties);
	EXPECT_EQ(Records(), std::vector<std::string>{A + " x" + std::to_string(kEmpties)});
}

INSTANTIATE_TEST_SUITE_P(Floods, FilterReceiveMixedFlood,
	testing::Values(MixedFloodCase{"PayloadAfterEach", 1}, MixedFloodCase{"OneInAHundred", 100},
		MixedFloodCase{"OneBelowTheBudget", MAX_SWALLOWED_PER_RECEIVE_LOOP - 1},
		MixedFloodCase{"AtTheBudget", MAX_SWALLOWED_PER_RECEIVE_LOOP},
		MixedFloodCase{"OnePastTheBudget", MAX_SWALLOWED_PER_RECEIVE_LOOP + 1}),
	[](const testing::TestParamInfo<MixedFloodCase> &param) { return std::string(param.param.label); });

// A would-block of the engine's own, or any negative result, ends its receive loop: the next
// loop has the whole budget.
TEST_F(FilterReceiveTest, NegativeResultOfTheReceiveStartsTheBudgetOver)
{
	std::vector<Datagram> script(static_cast<size_t>(MAX_SWALLOWED_PER_RECEIVE_LOOP - 1), Datagram{0, A});
	script.push_back({40, B, 27015, "payload"});
	script.push_back({-1});
	script.insert(script.end(), static_cast<size_t>(MAX_SWALLOWED_PER_RECEIVE_LOOP), Datagram{0, A});
	script.push_back({40, B, 27015, "payload"});
	ReceiveScript::Play(script);
	EXPECT_EQ(Receive(), 40);
	EXPECT_EQ(Receive(), -1);
	SetLastSocketError(0);
	EXPECT_EQ(Receive(), -1);
	EXPECT_EQ(LastSocketError(), SOCKET_ERROR_WOULD_BLOCK);
	EXPECT_EQ(Swallowed(), 2 * MAX_SWALLOWED_PER_RECEIVE_LOOP - 1);
	EXPECT_EQ(Receive(), 40);
}
struct PayloadLoopCase
{
	const char *label;
	const char *players; // qln_players
	bool fromPlayer;     // the payloads come from a connected player's address and port
	int beforeCut;       // payloads handed up before the call says nothing is waiting
};

class FilterReceivePayloadLoop : public FilterReceiveTest, public testing::WithParamInterface<PayloadLoopCase>
{
protected:
	void TearDown() override
	{
		qln_players.SetValue("0");
		FilterReceiveTest::TearDown();
	}
};

// While the player list is kept (Linux), a flood of payloads from no player ends the engine's
// receive loop at the budget as empty datagrams do, so that the frame (and the kernel shield's
// retuning) still comes; a player's payloads, and any payload while the list is not kept, never
// end it.
TEST_P(FilterReceivePayloadLoop, PayloadsFromNoPlayerEndTheLoopAtTheBudgetWhileThePlayersAreKept)
{
	const PayloadLoopCase &c = GetParam();
	qln_players.SetValue(c.players);
	testbed::ClientNetChannel channel(B + ":27015");
	m_Engine.netChannels = {c.fromPlayer ? &channel : nullptr};
	g_PlayerList.Refresh(&m_Engine, 1, 0, nullptr);
	const int kPayloads = MAX_SWALLOWED_PER_RECEIVE_LOOP + 10;
	std::vector<Datagram> script(static_cast<size_t>(kPayloads), Datagram{40, B, 27015, "payload"});
	script.push_back({-1});
	ReceiveScript::Play(script);
	int handedUp = 0;
	while (Receive() > 0)
		++handedUp;
#if defined(_WIN32)
	// Without a kernel filter the list is never kept: qln_players changes nothing.
	EXPECT_EQ(handedUp, kPayloads);
#else
	EXPECT_EQ(handedUp, c.beforeCut);
#endif
	while (Receive() > 0)
		++handedUp;
	EXPECT_EQ(handedUp, kPayloads);
	EXPECT_EQ(ReceiveScript::Remaining(), 0u);
	g_PlayerList.Clear();
}

INSTANTIATE_TEST_SUITE_P(Payloads, FilterReceivePayloadLoop,
	testing::Values(PayloadLoopCase{"ListNotKept", "0", false, MAX_SWALLOWED_PER_RECEIVE_LOOP + 10},
		PayloadLoopCase{"FromNoPlayer", "1", false, MAX_SWALLOWED_PER_RECEIVE_LOOP},
		PayloadLoopCase{"FromAPlayer", "1", true, MAX_SWALLOWED_PER_RECEIVE_LOOP + 10}),
	[](const testing::TestParamInfo<PayloadLoopCase> &param) { return std::string(param.param.label); });
} // namespace
