// The addresses the connected players play from: each client slot 1 to maxClients that has
// a net channel with an IPv4 address and port. Bots (no channel) and loopback clients
// ("loopback") have none and are left out, as is any text that is not exactly
// "a.b.c.d:port". Kept sorted by address, then port, without repeats, so that two lists of
// the same players are equal entry by entry.
#ifndef QUENCHLINE_PLAYER_LIST_H
#define QUENCHLINE_PLAYER_LIST_H

#include "player_endpoint.h"

class IVEngineServer;

// Reads "a.b.c.d:port": four decimal parts of 0 to 255 without leading zeros, and a port of
// 1 to 65535, nothing before or after. False, with *pEndpoint untouched, for anything else.
bool ParsePlayerAddress(const char *pszText, PlayerEndpoint *pEndpoint);

// Runs on the engine thread; never allocates, blocks or prints.
class PlayerList
{
public:
	constexpr PlayerList() : m_Players(), m_nCount(0), m_nGeneration(0) {}

	// Reads slots 1 to maxClients (at most MAX_PLAYER_SLOTS) afresh. nChangingIndex is a
	// slot whose channel does not tell the truth right now (0 for none), and
	// pszChangingAddress what it holds instead: a leaving client (null), for which the engine
	// still answers while it tells the plugins it leaves; or a connecting client (the address
	// it connects from), whose slot may not have its channel yet.
	void Refresh(IVEngineServer *pEngine, int maxClients, int nChangingIndex, const char *pszChangingAddress);
	void Clear();

	int Count() const { return m_nCount; }
	const PlayerEndpoint &At(int position) const { return m_Players[position]; }
	bool Contains(unsigned int address, unsigned short port) const;
	// Changes whenever the list's entries change, and only then: a program made from the
	// list is out of date when the generation it was made from is not this one.
	unsigned int Generation() const { return m_nGeneration; }

private:
	// Takes the entries in pPlayers (sorted and without repeats) when they differ.
	void Adopt(const PlayerEndpoint *pPlayers, int count);

	PlayerEndpoint m_Players[MAX_PLAYER_SLOTS];
	int m_nCount;
	unsigned int m_nGeneration;
};

extern PlayerList g_PlayerList;

#endif // QUENCHLINE_PLAYER_LIST_H
