#include <string.h>

#include "shield_program.h"

static_assert(SHIELD_MAX_PROGRAM_LENGTH <= BPF_MAXINSNS / 2, "a full server's attack program stays well within 4096");

namespace
{
// The instructions whose constants are the admission thresholds.
const int THRESHOLD_INSTRUCTION = 3;
const int OTHER_THRESHOLD_INSTRUCTION = 7;

// The threshold K for 1 in nSample: the kernel's 32-bit random number is at most K with
// probability (K + 1) / 2^32 = 1 / nSample. For 1 in 1, K is the largest number: all pass.
unsigned int ThresholdFor(unsigned int nSample)
{
	return static_cast<unsigned int>((1ull << 32) / nSample - 1);
}

// N of a threshold the builders make (2^32 / N - 1 exactly); 0 for any other.
unsigned int SampleOfThreshold(unsigned int threshold)
{
	const unsigned long long divisor = static_cast<unsigned long long>(threshold) + 1;
	const unsigned long long sample = (1ull << 32) / divisor;
	if ((1ull << 32) % divisor != 0 || sample < 1 || sample > SHIELD_MAX_SAMPLE || (sample & (sample - 1)) != 0)
		return 0;
	return static_cast<unsigned int>(sample);
}

void BuildAttackCore(unsigned int nSample, unsigned int nOtherSample, struct sock_filter *pCore)
{
	// What the players' section let fall through; nothing it left in A or X is used.
	const struct sock_filter core[SHIELD_ATTACK_CORE_LENGTH] = {
		// 0: the UDP length field: 8 for a datagram without payload.
		BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 4),
		// 1: empty to 2; any other to 6.
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 8, 0, 4),
		// 2: empty: a fresh 32-bit random number from the kernel.
		BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<unsigned int>(SKF_AD_OFF + SKF_AD_RANDOM)),
		// 3: above N's threshold: to 4, dropped; else to 5, let through to be counted as N.
		BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, ThresholdFor(nSample), 0, 1),
		BPF_STMT(BPF_RET | BPF_K, 0),
		BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu),
		// 6: from no player, with payload: a fresh random number.
		BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<unsigned int>(SKF_AD_OFF + SKF_AD_RANDOM)),
		// 7: above M's threshold: to 8, dropped; else to 9, passed whole.
		BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, ThresholdFor(nOtherSample), 0, 1),
		BPF_STMT(BPF_RET | BPF_K, 0),
		BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu),
	};
	memcpy(pCore, core, sizeof(core));
}

bool SameInstructions(const struct sock_filter *a, const struct sock_filter *b, int count)
{
	return memcmp(a, b, sizeof(*a) * static_cast<size_t>(count)) == 0;
}
} // namespace

void BuildShieldProgram(unsigned int nSample, struct sock_filter pProgram[SHIELD_PROGRAM_LENGTH])
{
	// The packet a UDP socket's filter sees starts at the UDP header, whatever the family.
	const struct sock_filter program[SHIELD_PROGRAM_LENGTH] = {
		// 0: the UDP length field: 8 for a datagram without payload.
		BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 4),
		// 1: any other length is payload: to 4, returned whole.
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 8, 0, 2),
		// 2: empty: a fresh 32-bit random number from the kernel.
		BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<unsigned int>(SKF_AD_OFF + SKF_AD_RANDOM)),
		// 3: above the threshold: to 5, dropped; else to 4, let through to be counted as N.
		BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, ThresholdFor(nSample), 1, 0),
		// 4: the whole datagram: a smaller result would cut a payload short.
		BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu),
		// 5: dropped before it is queued.
		BPF_STMT(BPF_RET | BPF_K, 0),
	};
	memcpy(pProgram, program, sizeof(program));
}

int BuildAttackProgram(unsigned int nSample, unsigned int nOtherSample, const PlayerEndpoint *pPlayers, int count,
	struct sock_filter pProgram[SHIELD_MAX_PROGRAM_LENGTH])
{
	const int sectionRoom = SHIELD_MAX_PROGRAM_LENGTH - SHIELD_ATTACK_CORE_LENGTH;
	const int section = BuildPlayerSection(pPlayers, count, pProgram, sectionRoom);
	if (section < 0)
		return -1;
	BuildAttackCore(nSample, nOtherSample, pProgram + section);
	return section + SHIELD_ATTACK_CORE_LENGTH;
}

bool ReadShieldProgram(const struct sock_filter *pProgram, int nLength, ShieldProgramShape *pShape)
{
	if (nLength == SHIELD_PROGRAM_LENGTH)
	{
		const unsigned int sample = SampleOfThreshold(pProgram[THRESHOLD_INSTRUCTION].k);
		struct sock_filter expected[SHIELD_PROGRAM_LENGTH];
		if (sample == 0)
			return false;
		BuildShieldProgram(sample, expected);
		if (!SameInstructions(expected, pProgram, SHIELD_PROGRAM_LENGTH))
			return false;
		pShape->nSample = sample;
		pShape->nOtherSample = 0;
		pShape->nPlayers = 0;
		return true;
	}
	PlayerEndpoint players[MAX_PLAYER_SLOTS];
	int count = 0;
	const int section = ReadPlayerSection(pProgram, nLength, players, MAX_PLAYER_SLOTS, &count);
	if (section < 0 || nLength - section != SHIELD_ATTACK_CORE_LENGTH)
		return false;
	const struct sock_filter *pCore = pProgram + section;
	const unsigned int sample = SampleOfThreshold(pCore[THRESHOLD_INSTRUCTION].k);
	const unsigned int otherSample = SampleOfThreshold(pCore[OTHER_THRESHOLD_INSTRUCTION].k);
	if (sample == 0 || otherSample == 0)
		return false;
	struct sock_filter expected[SHIELD_ATTACK_CORE_LENGTH];
	BuildAttackCore(sample, otherSample, expected);
	if (!SameInstructions(expected, pCore, SHIELD_ATTACK_CORE_LENGTH))
		return false;
	pShape->nSample = sample;
	pShape->nOtherSample = otherSample;
	pShape->nPlayers = count;
	return true;
}
