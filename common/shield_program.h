// The kernel shield's program (kernel_shield.h): a classic-BPF socket filter, built in one
// place for both modules and recognised as the shield's by its shape alone, so that either
// module knows the other's program and reads N from it. It takes one of two shapes:
// - the plain program returns every datagram with payload whole and lets an empty datagram
//   through with probability 1 in N;
// - the attack program begins with the players' section (player_section.h), which passes
//   every datagram of a connected player whole; of the rest, an empty datagram passes 1 in N
//   and any other 1 in M.
// N and M are powers of two from 1 to SHIELD_MAX_SAMPLE.
#ifndef COMMON_SHIELD_PROGRAM_H
#define COMMON_SHIELD_PROGRAM_H

#include <linux/filter.h>

#include "player_section.h"

// The largest N: one empty datagram in 2^20 still reaches a module, so a flood of several
// million a second leaves a handful a second to count.
const unsigned int SHIELD_MAX_SAMPLE = 1u << 20;
// Instructions of every plain program.
const int SHIELD_PROGRAM_LENGTH = 6;
// Instructions of the attack program after its players' section.
const int SHIELD_ATTACK_CORE_LENGTH = 10;
// Instructions of the longest program: the attack program of a full server.
const int SHIELD_MAX_PROGRAM_LENGTH = PLAYER_SECTION_MAX_INSTRUCTIONS + SHIELD_ATTACK_CORE_LENGTH;

// What a shield program admits, as read back.
struct ShieldProgramShape
{
	unsigned int nSample;      // N: 1 in N empty datagrams pass
	unsigned int nOtherSample; // M of an attack program; 0 for the plain program
	int nPlayers;              // the players an attack program's section passes
};

// Writes the plain program for nSample (a power of two, 1 to SHIELD_MAX_SAMPLE) into pProgram.
void BuildShieldProgram(unsigned int nSample, struct sock_filter pProgram[SHIELD_PROGRAM_LENGTH]);

// Writes the attack program for nSample and nOtherSample (powers of two, 1 to
// SHIELD_MAX_SAMPLE) and the count entries of pPlayers (sorted, at most MAX_PLAYER_SLOTS) into
// pProgram; returns its length, or -1 when the players do not fit.
int BuildAttackProgram(unsigned int nSample, unsigned int nOtherSample, const PlayerEndpoint *pPlayers, int count,
	struct sock_filter pProgram[SHIELD_MAX_PROGRAM_LENGTH]);

// Whether a program of nLength instructions is one the builders make; if so, *pShape says
// what it admits.
bool ReadShieldProgram(const struct sock_filter *pProgram, int nLength, ShieldProgramShape *pShape);

#endif // COMMON_SHIELD_PROGRAM_H
