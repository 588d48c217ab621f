// A connected player's address and port, as the player list keeps them and the kernel shield's
// players' section (player_section.h) checks them.
#ifndef COMMON_PLAYER_ENDPOINT_H
#define COMMON_PLAYER_ENDPOINT_H

// The engine's own limit on client slots.
const int MAX_PLAYER_SLOTS = 255;

struct PlayerEndpoint
{
	unsigned int address; // host byte order: 192.0.2.7 is 0xC0000207
	unsigned short port;  // host byte order
};

#endif // COMMON_PLAYER_ENDPOINT_H
