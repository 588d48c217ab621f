// Who is a player: the address text of each slot's channel read strictly, bots, loopback
// clients and empty slots left out, a leaving client dropped while the engine still answers
// for it, and a new list only when the players change.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client_net_channel.h"
#include "fake_engine_server.h"
#include "player_list.h"

namespace
{
std::string Text(const PlayerList &list)
{
	std::string text;
	for (int i = 0; i < list.Count(); ++i)
	{
		const PlayerEndpoint &p = list.At(i);
		text += std::to_string(p.address >> 24) + "." + std::to_string((p.address >> 16) & 255) + "." +
			std::to_string((p.address >> 8) & 255) + "." + std::to_string(p.address & 255) + ":" +
			std::to_string(p.port) + " ";
	}
	return text;
}

TEST(PlayerAddress, OnlyExactAddressAndPortTextParses)
{
	const struct
	{
		const char *text;
		bool parses;
		unsigned int address;
		unsigned short port;
	} cases[] = {
		{"192.0.2.7:27005", true, 0xC0000207u, 27005},
		{"0.0.0.0:1", true, 0, 1},
		{"255.255.255.255:65535", true, 0xFFFFFFFFu, 65535},
		{"10.0.0.1:0", false, 0, 0},
		{"10.0.0.1:65536", false, 0, 0},
		{"10.0.0.1:027005", false, 0, 0},
		{"10.0.0.256:27005", false, 0, 0},
		{"10.0.0.01:27005", false, 0, 0},
		{"10.0.0:27005", false, 0, 0},
		{"10.0.0.1.2:27005", false, 0, 0},
		{"10.0.0.1", false, 0, 0},
		{"10.0.0.1:", false, 0, 0},
		{":27005", false, 0, 0},
		{" 10.0.0.1:27005", false, 0, 0},
		{"10.0.0.1:27005 ", false, 0, 0},
		{"10.0.0.1:+5", false, 0, 0},
		{"10.0.0.-1:5", false, 0, 0},
		{"10.0.0.1:27005x", false, 0, 0},
		{"1000.0.0.1:5", false, 0, 0},
		{"10.0.0.1:999999999999", false, 0, 0},
		{"loopback", false, 0, 0},
		{"", false, 0, 0},
		{"[::1]:27005", false, 0, 0},
	};
	for (const auto &c : cases)
	{
		PlayerEndpoint endpoint = {1234, 99};
		EXPECT_EQ(ParsePlayerAddress(c.text, &endpoint), c.parses) << c.text;
		EXPECT_EQ(endpoint.address, c.parses ? c.address : 1234u) << c.text;
		EXPECT_EQ(endpoint.port, c.parses ? c.port : 99) << c.text;
	}
	PlayerEndpoint endpoint;
	EXPECT_FALSE(ParsePlayerAddress(nullptr, &endpoint));
}

// Slots of every kind, refreshed as the plugin's callbacks do.
class PlayerListTest : public ::testing::Test
{
protected:
	void SetSlots(const std::vector<const char *> &texts)
	{
		channels.clear();
		engine.netChannels.clear();
		for (const char *pText : texts)
		{
			if (pText == nullptr)
			{
				engine.netChannels.push_back(nullptr);
				continue;
			}
			channels.push_back(std::make_unique<testbed::ClientNetChannel>(pText));
			engine.netChannels.push_back(channels.back().get());
		}
	}

	FakeEngineServer engine;
	std::vector<std::unique_ptr<testbed::ClientNetChannel>> channels;
	PlayerList list;
};

TEST_F(PlayerListTest, SlotsOfEveryKindSortedWithoutRepeats)
{
	// A bot (null), a loopback client, text that is no address, two clients behind one
	// address, and the same address and port twice (one list entry).
	SetSlots({"198.51.100.9:27005", nullptr, "loopback", "192.0.2.7:27006", "bogus", "192.0.2.7:27005",
		"198.51.100.9:27005"});
	list.Refresh(&engine, 7, 0, nullptr);
	EXPECT_EQ(Text(list), "192.0.2.7:27005 192.0.2.7:27006 198.51.100.9:27005 ");
	EXPECT_EQ(engine.netInfoIndexes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
	EXPECT_TRUE(list.Contains(0xC0000207u, 27006));
	EXPECT_FALSE(list.Contains(0xC0000207u, 27007));

	// Only slots 1 to maxClients are asked, and never more than the engine's limit.
	engine.netInfoIndexes.clear();
	list.Refresh(&engine, 3, 0, nullptr);
	EXPECT_EQ(Text(list), "198.51.100.9:27005 ");
	EXPECT_EQ(engine.netInfoIndexes, (std::vector<int>{1, 2, 3}));
	engine.netInfoIndexes.clear();
	list.Refresh(&engine, 100000, 0, nullptr);
	EXPECT_EQ(engine.netInfoIndexes.size(), static_cast<size_t>(MAX_PLAYER_SLOTS));
	for (int maxClients : {0, -1})
	{
		list.Refresh(&engine, maxClients, 0, nullptr);
		EXPECT_EQ(list.Count(), 0);
	}
	list.Refresh(nullptr, 7, 0, nullptr);
	EXPECT_EQ(list.Count(), 0);
}

TEST_F(PlayerListTest, LeavingAndJoiningClientsAndTheGeneration)
{
	SetSlots({"192.0.2.1:1", "192.0.2.2:2", "192.0.2.3:3"});
	const unsigned int start = list.Generation();
	list.Refresh(&engine, 3, 0, nullptr);
	const unsigned int three = list.Generation();
	EXPECT_NE(three, start);
	// The same players again: the same generation.
	list.Refresh(&engine, 3, 0, nullptr);
	EXPECT_EQ(list.Generation(), three);

	// Slot 2 leaves: the engine still answers for it while the plugins hear of it, and is
	// not asked about it.
	engine.netInfoIndexes.clear();
	list.Refresh(&engine, 3, 2, nullptr);
	EXPECT_EQ(Text(list), "192.0.2.1:1 192.0.2.3:3 ");
	EXPECT_EQ(engine.netInfoIndexes, (std::vector<int>{1, 3}));
	EXPECT_NE(list.Generation(), three);

	// A client connecting into slot 2 before the slot has its channel is known by the address
	// it connects from; bad or loopback text adds nothing.
	list.Refresh(&engine, 3, 2, "203.0.113.5:27005");
	EXPECT_EQ(Text(list), "192.0.2.1:1 192.0.2.3:3 203.0.113.5:27005 ");
	for (const char *pJoining : {"loopback", "203.0.113.5", ""})
	{
		list.Refresh(&engine, 3, 2, pJoining);
		EXPECT_EQ(Text(list), "192.0.2.1:1 192.0.2.3:3 ") << pJoining;
	}
	// Connecting from the address its channel gives: one entry.
	list.Refresh(&engine, 3, 2, "192.0.2.2:2");
	EXPECT_EQ(Text(list), "192.0.2.1:1 192.0.2.2:2 192.0.2.3:3 ");
	// A changing slot beyond maxClients changes nothing.
	list.Refresh(&engine, 3, 4, "203.0.113.5:27005");
	EXPECT_EQ(Text(list), "192.0.2.1:1 192.0.2.2:2 192.0.2.3:3 ");

	const unsigned int before = list.Generation();
	list.Clear();
	EXPECT_EQ(list.Count(), 0);
	EXPECT_NE(list.Generation(), before);
}

// A full server: every slot a player of its own.
TEST_F(PlayerListTest, AFullServer)
{
	std::vector<std::string> texts;
	for (int i = 0; i < MAX_PLAYER_SLOTS; ++i)
		texts.push_back("10.0." + std::to_string(i / 100) + "." + std::to_string(i % 100) + ":27005");
	std::vector<const char *> pointers;
	for (const std::string &text : texts)
		pointers.push_back(text.c_str());
	SetSlots(pointers);
	list.Refresh(&engine, MAX_PLAYER_SLOTS, 7, "203.0.113.5:27005");
	EXPECT_EQ(list.Count(), MAX_PLAYER_SLOTS);
	EXPECT_TRUE(list.Contains(0xCB007105u, 27005));
	EXPECT_FALSE(list.Contains(0x0A000006u, 27005)); // slot 7's own channel, 10.0.0.6
	for (int i = 1; i < list.Count(); ++i)
	{
		const PlayerEndpoint &a = list.At(i - 1), &b = list.At(i);
		EXPECT_TRUE(a.address < b.address || (a.address == b.address && a.port < b.port));
	}
}
} // namespace
