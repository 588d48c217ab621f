// The plugin's client callbacks and frame keep the player list while qln_players is on, and
// do nothing at all while it is 0: the engine is not even asked.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "client_net_channel.h"
#include "console_items.h"
#include "fake_engine_server.h"
#include "player_slots.h"
#include "game/server/iplayerinfo.h"
#include "player_list.h"
#include "player_tracking.h"
#include "server_plugin.h"

namespace
{
// Edicts stand for slots 1 on, one byte each.
char g_Edicts[8];

edict_t *EdictOf(int index)
{
	return reinterpret_cast<edict_t *>(&g_Edicts[index]);
}

class SlotEngine : public FakeEngineServer
{
public:
	int SDK_THISCALL IndexOfEdict(const edict_t *pEdict) override
	{
		++edictQuestions;
		return static_cast<int>(reinterpret_cast<const char *>(pEdict) - g_Edicts);
	}
	int edictQuestions = 0;
};

class PlayerTracking : public ::testing::Test
{
protected:
	void SetUp() override
	{
		g_pEngineServer = &m_Engine;
		g_pPlayerInfoManager = &m_Globals;
		m_Globals.globals.maxClients = 4;
		qln_players.SetValue("0");
		RestartPlayerTracking();
	}
	void TearDown() override
	{
		qln_players.SetValue("0");
		g_pEngineServer = nullptr;
		g_pPlayerInfoManager = nullptr;
	}

	void SetSlot(int index, const char *pAddress) { m_Slots.Set(index, pAddress); }

	std::string Players() const
	{
		std::string text;
		for (int i = 0; i < g_PlayerList.Count(); ++i)
			text +=
				std::to_string(g_PlayerList.At(i).address & 255) + ":" + std::to_string(g_PlayerList.At(i).port) + " ";
		return text;
	}

	SlotEngine m_Engine;
	FakePlayerInfoManager m_Globals;
	PlayerSlots m_Slots{m_Engine, m_Globals.globals};
};

TEST_F(PlayerTracking, AtZeroTheCallbacksAskNothingAndAnswerAsBefore)
{
	SetSlot(1, "192.0.2.1:27005");
	bool allow = true;
	char reject[16] = "untouched";
	EXPECT_EQ(g_ServerPlugin.ClientConnect(&allow, EdictOf(1), "alice", "192.0.2.1:27005", reject, sizeof(reject)),
		PLUGIN_CONTINUE);
	g_ServerPlugin.ClientActive(EdictOf(1));
	g_ServerPlugin.GameFrame(true);
	g_ServerPlugin.ClientDisconnect(EdictOf(1));
	EXPECT_TRUE(allow);
	EXPECT_STREQ(reject, "untouched");
	EXPECT_TRUE(m_Engine.netInfoIndexes.empty());
	EXPECT_EQ(m_Engine.edictQuestions, 0);
	EXPECT_EQ(m_Globals.questions, 0);
	EXPECT_EQ(g_PlayerList.Count(), 0);
}

#if defined(_WIN32)
TEST_F(PlayerTracking, OnWindowsTheSwitchChangesNothing)
{
	qln_players.SetValue("1");
	SetSlot(1, "192.0.2.1:27005");
	g_ServerPlugin.GameFrame(true);
	g_ServerPlugin.ClientActive(EdictOf(1));
	EXPECT_TRUE(m_Engine.netInfoIndexes.empty());
	EXPECT_EQ(g_PlayerList.Count(), 0);
}
#else
TEST_F(PlayerTracking, CallbacksAndFramesFollowThePlayers)
{
	SetSlot(1, "192.0.2.1:27005");
	SetSlot(2, "loopback");
	SetSlot(3, nullptr); // a bot
	qln_players.SetValue("1");
	// Switched on: the next frame reads every slot up to maxClients.
	g_ServerPlugin.GameFrame(true);
	EXPECT_EQ(Players(), "1:27005 ");
	EXPECT_EQ(m_Engine.netInfoIndexes, (std::vector<int>{1, 2, 3, 4}));

	// A connect into slot 4, before its channel is there: known by its address.
	bool allow = true;
	char reject[16] = "";
	EXPECT_EQ(g_ServerPlugin.ClientConnect(&allow, EdictOf(4), "bob", "192.0.2.4:27006", reject, sizeof(reject)),
		PLUGIN_CONTINUE);
	EXPECT_TRUE(allow);
	EXPECT_EQ(Players(), "1:27005 4:27006 ");
	SetSlot(4, "192.0.2.4:27006");
	g_ServerPlugin.ClientActive(EdictOf(4));
	EXPECT_EQ(Players(), "1:27005 4:27006 ");

	// Slot 1 leaves: gone at once, though the engine still answers for it.
	g_ServerPlugin.ClientDisconnect(EdictOf(1));
	EXPECT_EQ(Players(), "4:27006 ");

	// What the engine changes without a callback shows within a second or so of frames.
	SetSlot(1, nullptr);
	SetSlot(2, "192.0.2.2:27005");
	const auto start = std::chrono::steady_clock::now();
	while (Players() != "2:27005 4:27006 " && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
	{
		g_ServerPlugin.GameFrame(true);
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	EXPECT_EQ(Players(), "2:27005 4:27006 ");

	// Switched off: forgotten, and the engine no longer asked.
	qln_players.SetValue("0");
	EXPECT_EQ(g_PlayerList.Count(), 0);
	m_Engine.netInfoIndexes.clear();
	g_ServerPlugin.GameFrame(true);
	g_ServerPlugin.ClientActive(EdictOf(2));
	EXPECT_TRUE(m_Engine.netInfoIndexes.empty());
}

// Without the game's player-info manager no slot can be read: the list stays empty.
TEST_F(PlayerTracking, WithoutThePlayerInfoManagerNoSlotIsRead)
{
	g_pPlayerInfoManager = nullptr;
	SetSlot(1, "192.0.2.1:27005");
	qln_players.SetValue("1");
	g_ServerPlugin.GameFrame(true);
	g_ServerPlugin.ClientActive(EdictOf(1));
	EXPECT_EQ(g_PlayerList.Count(), 0);
	EXPECT_TRUE(m_Engine.netInfoIndexes.empty());
}
#endif
} // namespace
