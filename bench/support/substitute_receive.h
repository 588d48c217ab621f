// A saved receive function that costs next to nothing, so that a benchmark measures only
// the module's own work: it hands out empty datagrams from a prepared sequence of senders,
// and after every `burst` of them one "nothing waiting".
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform.h"
#include "receive_slot.h"

namespace bench_support
{
struct SenderScript
{
	std::vector<std::uint32_t> senders; // address bytes in network order, as in the record
	std::size_t next = 0;
	int burst = 1;
	int leftInBurst = 1;
};

inline SenderScript g_Script;

inline void PutNextSender(sockaddr *from)
{
	std::memcpy(
		reinterpret_cast<char *>(from) + SENDER_ADDRESS_OFFSET, &g_Script.senders[g_Script.next], SENDER_ADDRESS_SIZE);
	if (++g_Script.next == g_Script.senders.size())
		g_Script.next = 0;
}

inline int ScriptedReceive(int, char *, int, int, sockaddr *from, int *)
{
	if (g_Script.leftInBurst == 0)
	{
		g_Script.leftInBurst = g_Script.burst;
		return -1;
	}
	--g_Script.leftInBurst;
	PutNextSender(from);
	return 0;
}

// The engine's own receive, as the slot holds it before any benchmark puts a module there
// (tier0's table is filled before the program starts).
inline const ReceiveHook g_pfnEngineReceive = ReadReceiveSlot();

// The time-stamp counter cycles spent inside RealReceiveScriptedSender's system calls, so
// that a benchmark can take them out of its figure and keep the module's own work, without
// the noise of the system call.
inline unsigned long long g_nCyclesInRealReceive = 0;

// The engine's own receive, as it stood in the slot, with the script's next sender put
// into the address record of each empty datagram: the module then works between real
// system calls, whose memory traffic it has to live with.
inline int RealReceiveScriptedSender(int socket, char *buffer, int length, int flags, sockaddr *from, int *fromLength)
{
	const unsigned long long start = ReadCycleCounter();
	const int result = g_pfnEngineReceive(socket, buffer, length, flags, from, fromLength);
	g_nCyclesInRealReceive += ReadCycleCounter() - start;
	if (result == 0)
		PutNextSender(from);
	return result;
}

// Sender number i as an address: distinct for every i below 2^32.
inline std::uint32_t SenderAddress(std::uint32_t i)
{
	return i * 2654435761u + 0x0A000001u; // odd multiplier: a bijection, spread over all octets
}

// count distinct senders, visited in random order, `visits` times in all.
inline std::vector<std::uint32_t> RandomVisits(std::uint32_t count, std::size_t visits, std::uint32_t seed = 7)
{
	std::mt19937 random(seed);
	std::uniform_int_distribution<std::uint32_t> pick(0, count - 1);
	std::vector<std::uint32_t> senders(visits);
	for (std::uint32_t &sender : senders)
		sender = SenderAddress(pick(random));
	return senders;
}

inline std::vector<std::uint32_t> AllSenders(std::uint32_t count)
{
	std::vector<std::uint32_t> senders(count);
	for (std::uint32_t i = 0; i < count; ++i)
		senders[i] = SenderAddress(i);
	return senders;
}

inline void UseScript(std::vector<std::uint32_t> senders, int burst)
{
	g_Script.senders = std::move(senders);
	g_Script.next = 0;
	g_Script.burst = burst;
	g_Script.leftInBurst = burst;
}
} // namespace bench_support
