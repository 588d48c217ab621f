// The kernel shield's attack program: the players' section, then empty datagrams 1 in N and
// every other datagram 1 in M. Run on the classic-BPF interpreter over a table of datagrams,
// read back as ours (or not), sized at a full server, and taken by a real socket's kernel.
#include <linux/filter.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classic_bpf.h"
#include "loopback_socket.h"
#include "sample_read_back.h"
#include "shield_program.h"

namespace
{
constexpr std::uint32_t kWhole = 0xFFFFFFFFu;

using classic_bpf::Address;

Program AttackProgram(unsigned int sample, unsigned int otherSample, const std::vector<PlayerEndpoint> &players)
{
	Program program(SHIELD_MAX_PROGRAM_LENGTH);
	const int length =
		BuildAttackProgram(sample, otherSample, players.data(), static_cast<int>(players.size()), program.data());
	EXPECT_GT(length, 0);
	program.resize(static_cast<size_t>(length > 0 ? length : 0));
	return program;
}

// The last random number that admits 1 in sample.
constexpr std::uint32_t LastAdmitted(unsigned int sample)
{
	return static_cast<std::uint32_t>((std::uint64_t{1} << 32) / sample - 1);
}

// A full server: every slot a player from an address of its own, the longest section.
std::vector<PlayerEndpoint> FullServer()
{
	std::vector<PlayerEndpoint> players;
	for (int i = 0; i < MAX_PLAYER_SLOTS; ++i)
		players.push_back({Address(198, 51, i / 200, 1 + i % 200), static_cast<unsigned short>(27005 + i)});
	return players;
}

// Players' datagrams pass whole whatever the random number; of the rest, empty datagrams pass
// 1 in N and every other 1 in M, whatever they carry.
TEST(AttackProgram, PassesPlayersWholeAndSamplesTheRestByKind)
{
	const std::uint32_t alice = Address(192, 0, 2, 7), bob = Address(192, 0, 2, 8), stranger = Address(203, 0, 113, 5);
	const unsigned int n = 16, m = 64;
	const Program program = AttackProgram(n, m, {{alice, 27005}, {bob, 27005}, {bob, 27006}});
	const std::string a2s("\xFF\xFF\xFF\xFFTSource Engine Query\0", 25);
	const std::string split("\xFF\xFF\xFF\xFE", 4);
	const struct
	{
		const char *what;
		classic_bpf::Datagram datagram;
		std::uint32_t random;
		std::uint32_t expected;
	} cases[] = {
		{"a player's payload, any number", {alice, 27005, std::string(60, 'p')}, 0xFFFFFFFFu, kWhole},
		{"a player's empty datagram", {bob, 27006, ""}, 0xFFFFFFFFu, kWhole},
		{"a player's address on another port", {bob, 27007, a2s}, LastAdmitted(m) + 1, 0},
		{"an A2S request within 1 in M", {stranger, 40000, a2s}, LastAdmitted(m), kWhole},
		{"an A2S request beyond 1 in M", {stranger, 40000, a2s}, LastAdmitted(m) + 1, 0},
		{"a split header beyond 1 in M", {stranger, 40000, split}, LastAdmitted(m) + 1, 0},
		{"junk within 1 in M", {stranger, 40000, std::string(1400, 'j')}, 0, kWhole},
		{"an empty datagram within 1 in N", {stranger, 40000, ""}, LastAdmitted(n), kWhole},
		{"an empty datagram beyond 1 in N", {stranger, 40000, ""}, LastAdmitted(n) + 1, 0},
	};
	for (const auto &c : cases)
	{
		const classic_bpf::Outcome outcome = classic_bpf::Run(program, c.datagram, c.random);
		EXPECT_EQ(outcome.fault, "") << c.what;
		EXPECT_EQ(outcome.result, c.expected) << c.what;
	}
}

// Every N, M and list of players is read back from its own program, as neither module's plain
// program: the section's players counted, a full server's well within classic BPF's 4096.
TEST(AttackProgram, IsReadBackWithItsSamplesAndPlayers)
{
	const struct
	{
		const char *what;
		unsigned int n, m;
		std::vector<PlayerEndpoint> players;
	} cases[] = {
		{"no players", 1, 1, {}},
		{"one player", 16, 2, {{Address(192, 0, 2, 7), 27005}}},
		{"two on one address", SHIELD_MAX_SAMPLE, 1024, {{Address(192, 0, 2, 7), 1}, {Address(192, 0, 2, 7), 2}}},
		{"a full server", 2, SHIELD_MAX_SAMPLE, FullServer()},
	};
	for (const auto &c : cases)
	{
		const Program program = AttackProgram(c.n, c.m, c.players);
		ShieldProgramShape shape{};
		ASSERT_TRUE(ReadShieldProgram(program.data(), static_cast<int>(program.size()), &shape)) << c.what;
		EXPECT_EQ(shape.nSample, c.n) << c.what;
		EXPECT_EQ(shape.nOtherSample, c.m) << c.what;
		EXPECT_EQ(shape.nPlayers, static_cast<int>(c.players.size())) << c.what;
		EXPECT_EQ(SampleReadBack(program.data(), static_cast<int>(program.size())), c.n) << c.what;
	}
	const Program full = AttackProgram(1, 1, FullServer());
	EXPECT_EQ(static_cast<int>(full.size()), SHIELD_MAX_PROGRAM_LENGTH);
	EXPECT_LE(full.size(), static_cast<size_t>(BPF_MAXINSNS / 2));

	Program plain(SHIELD_PROGRAM_LENGTH);
	BuildShieldProgram(8, plain.data());
	ShieldProgramShape shape{};
	ASSERT_TRUE(ReadShieldProgram(plain.data(), SHIELD_PROGRAM_LENGTH, &shape));
	EXPECT_EQ(shape.nSample, 8u);
	EXPECT_EQ(shape.nOtherSample, 0u);
}

// A program that only begins like ours, or ends like ours after something else, is not ours.
TEST(AttackProgram, AnyOtherShapeIsNotRecognised)
{
	const std::vector<PlayerEndpoint> players = {{Address(192, 0, 2, 7), 27005}};
	const Program attack = AttackProgram(16, 64, players);
	const size_t core = attack.size() - SHIELD_ATTACK_CORE_LENGTH;
	Program plain(SHIELD_PROGRAM_LENGTH);
	BuildShieldProgram(16, plain.data());

	Program sectionThenPlain(attack.begin(), attack.begin() + static_cast<long>(core));
	sectionThenPlain.insert(sectionThenPlain.end(), plain.begin(), plain.end());
	Program otherThreshold = attack;
	otherThreshold[core + 7].k = 12345;
	Program keepsPart = attack;
	keepsPart[core + 9] = BPF_STMT(BPF_RET | BPF_K, 64);
	Program otherSectionPass = attack;
	otherSectionPass[5] = BPF_STMT(BPF_RET | BPF_K, 1);
	Program cutShort = attack;
	cutShort.pop_back();
	Program longer = attack;
	longer.push_back(BPF_STMT(BPF_RET | BPF_K, 0));
	const struct
	{
		const char *what;
		const Program &program;
	} cases[] = {
		{"a section before the plain program", sectionThenPlain},
		{"a threshold the builder does not make", otherThreshold},
		{"a pass that keeps part", keepsPart},
		{"a section whose pass is not whole", otherSectionPass},
		{"one instruction short", cutShort},
		{"one instruction more", longer},
	};
	for (const auto &c : cases)
	{
		ShieldProgramShape shape{};
		EXPECT_FALSE(ReadShieldProgram(c.program.data(), static_cast<int>(c.program.size()), &shape)) << c.what;
	}
}

// The kernel takes a full server's attack program and shows it back as the shield's.
TEST(AttackProgram, FullServersProgramIsTakenByTheKernel)
{
	LoopbackSocket socket(AF_INET);
	const Program program = AttackProgram(4, 8, FullServer());
	Attach(socket.fd, program);
	EXPECT_EQ(CKernelShield::SampleOn(socket.fd), 4u);
	EXPECT_TRUE(SameProgram(FilterOn(socket.fd), program));
}
} // namespace
