// The part of the kernel shield's program that passes whole every datagram from a connected
// player's address and port, made from the player list. It stands first in the program:
// a datagram it does not pass falls through its end to the next part, with nothing of the
// packet kept that the next part relies on. An empty list makes an empty section.
//
// It reads the IPv4 source address, so it belongs only on an IPv4 socket.
#ifndef COMMON_PLAYER_SECTION_H
#define COMMON_PLAYER_SECTION_H

#include "player_endpoint.h"

struct sock_filter;

// A conditional jump reaches at most 255 instructions ahead: the ports of one address are
// checked in runs of at most this many, each run behind its own address check.
const int PLAYER_SECTION_PORTS_PER_RUN = 100;
// The most instructions a section of count players takes: every player from an address of
// its own (see BuildPlayerSection).
constexpr int PlayerSectionMaxLength(int count)
{
	return count == 0 ? 0 : 2 + 5 * count;
}
// classic BPF takes at most 4096 instructions; a full server's section leaves most of them to
// the parts after it.
const int PLAYER_SECTION_MAX_INSTRUCTIONS = PlayerSectionMaxLength(MAX_PLAYER_SLOTS);

// Writes the section for the count entries of pPlayers into pProgram, which has room for
// nRoom instructions, and returns how many it wrote; -1, with nothing promised of pProgram,
// when they do not fit. Entries of one address that lie next to each other share its check.
int BuildPlayerSection(const PlayerEndpoint *pPlayers, int count, struct sock_filter *pProgram, int nRoom);

// Reads a program back: when its first length instructions begin with a section exactly as
// BuildPlayerSection writes one, returns the section's length and puts its players into
// pPlayers (room for nRoom) and their number into *pCount; 0, with *pCount 0, when the program
// does not begin with a section (nor with the source-address load that starts one); -1 when
// it begins like one but does not read as one, or holds more players than nRoom.
int ReadPlayerSection(const struct sock_filter *pProgram, int length, PlayerEndpoint *pPlayers, int nRoom, int *pCount);

#endif // COMMON_PLAYER_SECTION_H
