#include <linux/filter.h>

#include "player_section.h"

static_assert(2 * PLAYER_SECTION_PORTS_PER_RUN + 2 <= 255, "a run fits one conditional jump");

namespace
{
// The section's instructions, each with the reason it is there. A socket filter's packet
// data begins at the UDP header; classic BPF reads packet words and half-words in network
// order and hands them over in host order, the order PlayerEndpoint holds.

// A = the IPv4 source address, at byte 12 of the IP header, reached through the network
// header's offset because the packet data begins after it.
sock_filter LoadSourceAddress()
{
	return BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<unsigned int>(SKF_NET_OFF + 12));
}

// X = A: the address waits in X while A holds a port.
sock_filter KeepAddress()
{
	return BPF_STMT(BPF_MISC | BPF_TAX, 0);
}

// From another address: skip this run's port checks (runLength instructions after this one).
sock_filter SkipRunUnlessAddress(unsigned int address, int runLength)
{
	return BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, address, 0, static_cast<unsigned char>(runLength));
}

// A = the UDP source port, the half-word at offset 0.
sock_filter LoadSourcePort()
{
	return BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 0);
}

// From another port: skip the pass that follows.
sock_filter SkipPassUnlessPort(unsigned short port)
{
	return BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, port, 0, 1);
}

// A player's datagram, passed whole: a smaller result would cut it short.
sock_filter PassWhole()
{
	return BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu);
}

// A = X: the address again, for the next run's check.
sock_filter RestoreAddress()
{
	return BPF_STMT(BPF_MISC | BPF_TXA, 0);
}

bool Same(const sock_filter &a, const sock_filter &b)
{
	return a.code == b.code && a.jt == b.jt && a.jf == b.jf && a.k == b.k;
}

// The entries from first on that share first's address, up to a run's worth.
int RunOf(const PlayerEndpoint *pPlayers, int count, int first)
{
	int end = first + 1;
	while (
		end < count && end - first < PLAYER_SECTION_PORTS_PER_RUN && pPlayers[end].address == pPlayers[first].address)
		++end;
	return end - first;
}
} // namespace

int BuildPlayerSection(const PlayerEndpoint *pPlayers, int count, struct sock_filter *pProgram, int nRoom)
{
	if (count <= 0)
		return 0;
	int length = 0;
	if (nRoom < 2)
		return -1;
	pProgram[length++] = LoadSourceAddress();
	pProgram[length++] = KeepAddress();
	for (int first = 0; first < count;)
	{
		const int ports = RunOf(pPlayers, count, first);
		// The port load, a check and a pass per port, and the restore.
		const int runLength = 1 + 2 * ports + 1;
		if (length + 1 + runLength > nRoom)
			return -1;
		pProgram[length++] = SkipRunUnlessAddress(pPlayers[first].address, runLength);
		pProgram[length++] = LoadSourcePort();
		for (int i = first; i < first + ports; ++i)
		{
			pProgram[length++] = SkipPassUnlessPort(pPlayers[i].port);
			pProgram[length++] = PassWhole();
		}
		pProgram[length++] = RestoreAddress();
		first += ports;
	}
	return length;
}

int ReadPlayerSection(const struct sock_filter *pProgram, int length, PlayerEndpoint *pPlayers, int nRoom, int *pCount)
{
	*pCount = 0;
	if (length < 1 || !Same(pProgram[0], LoadSourceAddress()))
		return 0;
	if (length < 2 || !Same(pProgram[1], KeepAddress()))
		return -1;
	int at = 2;
	int count = 0;
	// Runs follow one another for as long as the next instruction is an address check that
	// leads into a port load.
	while (at + 1 < length && Same(pProgram[at + 1], LoadSourcePort()))
	{
		const sock_filter &check = pProgram[at];
		const int runLength = check.jf;
		const int ports = (runLength - 2) / 2;
		if (ports < 1 || ports > PLAYER_SECTION_PORTS_PER_RUN || runLength != 2 * ports + 2 ||
			at + 1 + runLength > length || !Same(check, SkipRunUnlessAddress(check.k, runLength)) ||
			count + ports > nRoom)
			return -1;
		for (int i = 0; i < ports; ++i)
		{
			const sock_filter &port = pProgram[at + 2 + 2 * i];
			if (port.k > 0xFFFF || !Same(port, SkipPassUnlessPort(static_cast<unsigned short>(port.k))) ||
				!Same(pProgram[at + 3 + 2 * i], PassWhole()))
				return -1;
			pPlayers[count].address = check.k;
			pPlayers[count].port = static_cast<unsigned short>(port.k);
			++count;
		}
		if (!Same(pProgram[at + runLength], RestoreAddress()))
			return -1;
		at += 1 + runLength;
	}
	if (count == 0)
		return -1;
	*pCount = count;
	return at;
}
