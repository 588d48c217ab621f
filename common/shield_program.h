// The kernel shield's program (kernel_shield.h): a classic-BPF socket filter that returns
// every datagram with payload whole and lets an empty datagram through with probability
// 1 in N, N a power of two from 1 to SHIELD_MAX_SAMPLE. Built in one place for both
// modules, and recognised as the shield's by its shape alone, so that either module knows
// the other's program and reads N from it.
#ifndef COMMON_SHIELD_PROGRAM_H
#define COMMON_SHIELD_PROGRAM_H

#include <linux/filter.h>

// The largest N: one empty datagram in 2^20 still reaches a module, so a flood of several
// million a second leaves a handful a second to count.
const unsigned int SHIELD_MAX_SAMPLE = 1u << 20;
// Instructions of every shield program.
const int SHIELD_PROGRAM_LENGTH = 6;

// Writes the program for nSample (a power of two, 1 to SHIELD_MAX_SAMPLE) into pProgram.
void BuildShieldProgram(unsigned int nSample, struct sock_filter pProgram[SHIELD_PROGRAM_LENGTH]);

// N of a shield program of nLength instructions; 0 when the program is not one the builder
// makes.
unsigned int ShieldProgramSample(const struct sock_filter *pProgram, int nLength);

#endif // COMMON_SHIELD_PROGRAM_H
