#include <string.h>

#include "shield_program.h"

namespace
{
// The instruction whose constant is the admission threshold.
const int THRESHOLD_INSTRUCTION = 3;

// The threshold K for 1 in nSample: the kernel's 32-bit random number is at most K with
// probability (K + 1) / 2^32 = 1 / nSample. For 1 in 1, K is the largest number: all pass.
unsigned int ThresholdFor(unsigned int nSample)
{
	return static_cast<unsigned int>((1ull << 32) / nSample - 1);
}

bool IsPowerOfTwoInRange(unsigned long long n)
{
	return n >= 1 && n <= SHIELD_MAX_SAMPLE && (n & (n - 1)) == 0;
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

unsigned int ShieldProgramSample(const struct sock_filter *pProgram, int nLength)
{
	if (nLength != SHIELD_PROGRAM_LENGTH)
		return 0;
	const unsigned long long threshold = pProgram[THRESHOLD_INSTRUCTION].k;
	const unsigned long long sample = (1ull << 32) / (threshold + 1);
	// Only the thresholds the builder makes: 2^32 / N - 1 exactly.
	if (!IsPowerOfTwoInRange(sample) || (1ull << 32) % (threshold + 1) != 0)
		return 0;
	struct sock_filter expected[SHIELD_PROGRAM_LENGTH];
	BuildShieldProgram(static_cast<unsigned int>(sample), expected);
	return memcmp(expected, pProgram, sizeof(expected)) == 0 ? static_cast<unsigned int>(sample) : 0;
}
