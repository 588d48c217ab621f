// The section of the shield's program that passes players' datagrams whole: run by a small
// classic-BPF interpreter over tables of players and datagrams, sized at a full server, and
// on a real loopback socket, whose kernel reads the source address where the section says.
#include <linux/filter.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "classic_bpf.h"
#include "player_section.h"
#include "udp_socket.h"

namespace
{
using Program = std::vector<sock_filter>;

// What the program ends with after the section in these tests: a result that tells a
// datagram that fell through from one the section passed (0xFFFFFFFF).
constexpr std::uint32_t kFellThrough = 7;
constexpr std::uint32_t kPassedWhole = 0xFFFFFFFFu;

Program SectionThenMarker(const std::vector<PlayerEndpoint> &players)
{
	Program program(static_cast<size_t>(PlayerSectionMaxLength(static_cast<int>(players.size()))) + 1);
	const int length = BuildPlayerSection(
		players.data(), static_cast<int>(players.size()), program.data(), static_cast<int>(program.size()));
	EXPECT_GE(length, 0);
	program.resize(static_cast<size_t>(length));
	program.push_back(BPF_STMT(BPF_RET | BPF_K, kFellThrough));
	return program;
}

using classic_bpf::Address;

TEST(PlayerSection, PassesExactlyThePlayersAddressAndPort)
{
	const std::uint32_t alice = Address(192, 0, 2, 7), bob = Address(198, 51, 100, 9);
	const struct
	{
		const char *what;
		std::vector<PlayerEndpoint> players;
		classic_bpf::Datagram datagram;
		std::uint32_t expected;
	} cases[] = {
		{"no players: an empty section", {}, {alice, 27005, "x"}, kFellThrough},
		{"a player", {{alice, 27005}}, {alice, 27005, "x"}, kPassedWhole},
		{"a player's empty datagram", {{alice, 27005}}, {alice, 27005, ""}, kPassedWhole},
		{"a player's address, another port", {{alice, 27005}}, {alice, 27006, "x"}, kFellThrough},
		{"a player's port, another address", {{alice, 27005}}, {bob, 27005, "x"}, kFellThrough},
		{"the second of two", {{alice, 27005}, {bob, 27015}}, {bob, 27015, "x"}, kPassedWhole},
		{"two ports of one address", {{alice, 1}, {alice, 65535}}, {alice, 65535, "x"}, kPassedWhole},
		{"neither port of one address", {{alice, 1}, {alice, 65535}}, {alice, 2, "x"}, kFellThrough},
		// Not grouped: each entry stands on its own, and still none is missed.
		{"an address met twice apart", {{alice, 5}, {bob, 6}, {alice, 7}}, {alice, 7, "x"}, kPassedWhole},
		{"the address's other port apart", {{alice, 5}, {bob, 6}, {alice, 7}}, {bob, 5, "x"}, kFellThrough},
		{"address 0 and port 1", {{0, 1}}, {0, 1, "x"}, kPassedWhole},
		{"the highest address", {{0xFFFFFFFFu, 80}}, {0xFFFFFFFFu, 80, "x"}, kPassedWhole},
	};
	for (const auto &c : cases)
	{
		const classic_bpf::Outcome outcome = classic_bpf::Run(SectionThenMarker(c.players), c.datagram);
		EXPECT_EQ(outcome.fault, "") << c.what;
		EXPECT_EQ(outcome.result, c.expected) << c.what;
	}
}

// A full server, from 255 addresses and from one address (more ports than one run holds):
// within the size bound, every player passes, and a stranger falls through, past every check.
TEST(PlayerSection, AFullServerFitsAndEveryPlayerPasses)
{
	static_assert(PLAYER_SECTION_MAX_INSTRUCTIONS <= 1277);
	for (const bool oneAddress : {false, true})
	{
		std::vector<PlayerEndpoint> players;
		for (int i = 0; i < MAX_PLAYER_SLOTS; ++i)
		{
			players.push_back(oneAddress
					? PlayerEndpoint{Address(203, 0, 113, 1), static_cast<unsigned short>(27005 + i)}
					: PlayerEndpoint{Address(10, 0, i / 256, i % 256 + 1), 27005});
		}
		const Program program = SectionThenMarker(players);
		EXPECT_LE(program.size() - 1, static_cast<size_t>(PLAYER_SECTION_MAX_INSTRUCTIONS));
		EXPECT_LE(program.size(), static_cast<size_t>(BPF_MAXINSNS));
		for (const PlayerEndpoint &player : players)
		{
			const classic_bpf::Outcome outcome = classic_bpf::Run(program, {player.address, player.port, "x"});
			ASSERT_EQ(outcome.result, kPassedWhole) << player.address << ":" << player.port;
		}
		const classic_bpf::Outcome stranger = classic_bpf::Run(program, {Address(203, 0, 113, 1), 1, "x"});
		EXPECT_EQ(stranger.fault, "");
		EXPECT_EQ(stranger.result, kFellThrough);
		// A jump is never longer than its 8 bits hold (the interpreter would run elsewhere).
		for (const sock_filter &instruction : program)
			EXPECT_LE(std::max(instruction.jt, instruction.jf), 255);
	}
}

TEST(PlayerSection, RefusesTooLittleRoom)
{
	const std::vector<PlayerEndpoint> players = {{Address(192, 0, 2, 7), 1}, {Address(192, 0, 2, 8), 2}};
	Program program(static_cast<size_t>(PlayerSectionMaxLength(2)));
	EXPECT_EQ(BuildPlayerSection(players.data(), 2, program.data(), static_cast<int>(program.size())), 12);
	for (int room : {0, 1, 2, 6, 11})
		EXPECT_EQ(BuildPlayerSection(players.data(), 2, program.data(), room), -1) << room;
	EXPECT_EQ(BuildPlayerSection(players.data(), 0, program.data(), 0), 0);
}

// Read back, a section gives the players it was made from, whatever follows it; a program
// that does not begin with one reads as none, and one altered anywhere as not ours.
TEST(PlayerSection, ReadBackGivesItsPlayers)
{
	std::vector<PlayerEndpoint> players = {
		{Address(192, 0, 2, 7), 27005}, {Address(192, 0, 2, 7), 27006}, {Address(198, 51, 100, 9), 1}};
	for (int i = 0; i < 150; ++i) // more ports of one address than a run holds
		players.push_back({Address(203, 0, 113, 1), static_cast<unsigned short>(1000 + i)});
	const Program program = SectionThenMarker(players);
	const int sectionLength = static_cast<int>(program.size()) - 1;
	std::vector<PlayerEndpoint> read(players.size());
	int count = -1;
	EXPECT_EQ(ReadPlayerSection(
				  program.data(), static_cast<int>(program.size()), read.data(), static_cast<int>(read.size()), &count),
		sectionLength);
	ASSERT_EQ(count, static_cast<int>(players.size()));
	for (size_t i = 0; i < players.size(); ++i)
	{
		EXPECT_EQ(read[i].address, players[i].address) << i;
		EXPECT_EQ(read[i].port, players[i].port) << i;
	}
	// Too little room for the players.
	EXPECT_EQ(ReadPlayerSection(program.data(), static_cast<int>(program.size()), read.data(), 10, &count), -1);

	// No section: an empty program, or one that begins otherwise.
	const Program other = {BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 4), BPF_STMT(BPF_RET | BPF_K, 0)};
	EXPECT_EQ(ReadPlayerSection(other.data(), 0, read.data(), 1, &count), 0);
	EXPECT_EQ(ReadPlayerSection(other.data(), 2, read.data(), 1, &count), 0);
	EXPECT_EQ(count, 0);

	// Each instruction of a short section altered, or the section cut short, reads as not ours;
	// but a check's value altered is a section of other players.
	const Program small = SectionThenMarker({{Address(192, 0, 2, 7), 27005}, {Address(192, 0, 2, 7), 27006}});
	for (size_t at = 1; at + 1 < small.size(); ++at)
	{
		for (int field = 0; field < 4; ++field)
		{
			Program altered = small;
			sock_filter &in = altered[at];
			switch (field)
			{
			case 0:
				in.code ^= 1;
				break;
			case 1:
				in.jt ^= 1;
				break;
			case 2:
				in.jf ^= 1;
				break;
			default:
				in.k ^= 1;
			}
			const bool checksAValue = field == 3 && BPF_CLASS(small[at].code) == BPF_JMP;
			EXPECT_EQ(ReadPlayerSection(altered.data(), static_cast<int>(altered.size()), read.data(), 2, &count),
				checksAValue ? static_cast<int>(small.size()) - 1 : -1)
				<< "instruction " << at << ", field " << field;
		}
		EXPECT_EQ(ReadPlayerSection(small.data(), static_cast<int>(at), read.data(), 2, &count), -1) << "cut at " << at;
	}
}

// On a real socket: the section, then a drop of everything else. Only the players' datagrams
// arrive, whole; the kernel takes a full server's section.
TEST(PlayerSection, OnALoopbackSocketOnlyThePlayersArriveWhole)
{
	basics::Result<udp::Socket> server = udp::Socket::Bind({udp::MakeAddress(127, 0, 0, 1), 0});
	ASSERT_TRUE(server.Ok()) << server.ErrorMessage();
	ASSERT_TRUE(server.Value().SetNonBlocking().Ok());
	std::vector<udp::Socket> players, strangers;
	for (int i = 0; i < 3; ++i)
	{
		basics::Result<udp::Socket> player = udp::Socket::Bind({udp::MakeAddress(127, 30, 0, 1 + i), 0});
		basics::Result<udp::Socket> stranger = udp::Socket::Bind({udp::MakeAddress(127, 30, 0, 1 + i), 0});
		ASSERT_TRUE(player.Ok() && stranger.Ok());
		players.push_back(std::move(player.Value()));
		strangers.push_back(std::move(stranger.Value()));
	}
	basics::Result<udp::Socket> elsewhere = udp::Socket::Bind({udp::MakeAddress(127, 31, 0, 1), 0});
	ASSERT_TRUE(elsewhere.Ok());

	std::vector<PlayerEndpoint> list;
	for (const udp::Socket &player : players)
		list.push_back({player.Local().address, player.Local().port});
	// Filled up to a full server with addresses nobody sends from.
	for (int i = static_cast<int>(list.size()); i < MAX_PLAYER_SLOTS; ++i)
		list.push_back({Address(10, 1, i / 256, i % 256), 27005});
	Program program = SectionThenMarker(list);
	program.back() = BPF_STMT(BPF_RET | BPF_K, 0);
	const sock_fprog attached = {static_cast<unsigned short>(program.size()), program.data()};
	ASSERT_EQ(setsockopt(server.Value().Handle(), SOL_SOCKET, SO_ATTACH_FILTER, &attached, sizeof(attached)), 0)
		<< std::strerror(errno);

	const udp::Endpoint destination = server.Value().Local();
	const std::string payload(1200, 'p');
	for (size_t i = 0; i < players.size(); ++i)
	{
		ASSERT_TRUE(strangers[i].SendTo(destination, "s", 1).Ok());
		ASSERT_TRUE(players[i].SendTo(destination, payload.data(), payload.size()).Ok());
		ASSERT_TRUE(players[i].SendTo(destination, "", 0).Ok());
	}
	ASSERT_TRUE(elsewhere.Value().SendTo(destination, "e", 1).Ok());

	std::vector<std::string> received;
	char buffer[2048];
	for (int attempt = 0; attempt < 200; ++attempt)
	{
		udp::Endpoint from;
		const int length = server.Value().ReceiveFrom(buffer, sizeof(buffer), from);
		if (length < 0)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
			continue;
		}
		received.push_back(udp::FormatAddress(from.address) + ":" + std::to_string(from.port) + "/" +
			std::to_string(length) + (std::string(buffer, static_cast<size_t>(length)) == payload ? " whole" : ""));
	}
	std::vector<std::string> expected;
	for (const udp::Socket &player : players)
	{
		const std::string source =
			udp::FormatAddress(player.Local().address) + ":" + std::to_string(player.Local().port);
		expected.push_back(source + "/1200 whole");
		expected.push_back(source + "/0");
	}
	EXPECT_EQ(received, expected);
}
} // namespace
