// The kernel shield's program, built and recognised without a socket, and run on the tests'
// classic-BPF interpreter.
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "classic_bpf.h"
#include "sample_read_back.h"
#include "shield_program.h"

namespace
{
using Program = std::vector<sock_filter>;

Program Built(unsigned int sample)
{
	Program program(SHIELD_PROGRAM_LENGTH);
	BuildShieldProgram(sample, program.data());
	return program;
}

// What the kernel returns for a UDP datagram whose header's length field is udpLength, when
// its random number is random: the bytes kept (0 drops it). Nothing where the program does
// what the kernel would not.
std::optional<std::uint32_t> Interpret(const Program &program, std::uint16_t udpLength, std::uint32_t random)
{
	const classic_bpf::Datagram datagram{classic_bpf::Address(127, 0, 0, 1), 27005, "", udpLength};
	const classic_bpf::Outcome outcome = classic_bpf::Run(program, datagram, random);
	if (!outcome.fault.empty())
		return std::nullopt;
	return outcome.result;
}

const unsigned int kSamples[] = {1, 2, 16, 1024, 65536, SHIELD_MAX_SAMPLE};

class ShieldProgramFor : public testing::TestWithParam<unsigned int>
{
};

// Every N is read back from its own program.
TEST_P(ShieldProgramFor, IsReadBackFromTheProgram)
{
	const Program program = Built(GetParam());
	EXPECT_EQ(SampleReadBack(program.data(), SHIELD_PROGRAM_LENGTH), GetParam());
}

// An empty datagram passes whole exactly when the random number is at most 2^32 / N - 1,
// which 1 in N of all numbers are; a datagram with payload passes whole whatever the number.
TEST_P(ShieldProgramFor, AdmitsOneEmptyDatagramInNAndEveryPayloadWhole)
{
	const Program program = Built(GetParam());
	const std::uint64_t admitted = (std::uint64_t{1} << 32) / GetParam();
	const std::uint32_t last = static_cast<std::uint32_t>(admitted - 1);
	for (std::uint32_t random : {0u, last / 2, last, last + 1, 0xFFFFFFFFu})
	{
		const bool bAdmitted = random <= last;
		EXPECT_EQ(Interpret(program, 8, random), bAdmitted ? 0xFFFFFFFFu : 0u) << random;
		for (std::uint16_t length : {9, 16, 1408, 0xFFFF, 0})
			EXPECT_EQ(Interpret(program, length, random), 0xFFFFFFFFu) << length << " " << random;
	}
}

INSTANTIATE_TEST_SUITE_P(Samples, ShieldProgramFor, testing::ValuesIn(kSamples));

struct ForeignCase
{
	const char *name;
	size_t instruction;
	sock_filter changed;
};

// Any instruction unlike the builder's, and any threshold it does not make, is another
// party's program.
TEST(ShieldProgram, AnyOtherProgramIsNotRecognised)
{
	const ForeignCase cases[] = {
		{"other offset", 0, BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 6)},
		{"other length", 1, BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 9, 0, 2)},
		{"other jump", 1, BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 8, 0, 3)},
		{"no random", 2, BPF_STMT(BPF_LD | BPF_W | BPF_ABS, 0)},
		{"threshold not 2^32/N - 1", 3, BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, 12345, 1, 0)},
		{"beyond the largest N", 3, BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, (1u << 31) / SHIELD_MAX_SAMPLE - 1, 1, 0)},
		{"other comparison", 3, BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0xFFFFFFFFu, 1, 0)},
		{"keeps part", 4, BPF_STMT(BPF_RET | BPF_K, 64)},
		{"keeps the dropped", 5, BPF_STMT(BPF_RET | BPF_K, 1)},
	};
	for (const ForeignCase &c : cases)
	{
		Program program = Built(16);
		program[c.instruction] = c.changed;
		EXPECT_EQ(SampleReadBack(program.data(), SHIELD_PROGRAM_LENGTH), 0u) << c.name;
	}
	Program longer = Built(16);
	longer.push_back(BPF_STMT(BPF_RET | BPF_K, 0));
	EXPECT_EQ(SampleReadBack(longer.data(), static_cast<int>(longer.size())), 0u);
	EXPECT_EQ(SampleReadBack(longer.data(), SHIELD_PROGRAM_LENGTH - 1), 0u);
}
} // namespace
