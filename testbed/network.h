// The engine's network: one non-blocking UDP socket on 127.0.0.1, drained every frame
// through the receive slot of the record/playback table, so that whatever module holds the
// slot sees every receive; and the count of what reached the engine.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "clock.h"
#include "result.h"
#include "payload_digest.h"
#include "receive_slot.h"
#include "udp_socket.h"

namespace testbed
{
class Clients;
class Console;

class Network
{
public:
	// Asks for a large receive buffer, so that a flood queues up between frames instead of
	// being dropped by the system.
	static constexpr int kReceiveBufferBytes = 8 * 1024 * 1024;
	// The engine's buffer for one receive: room for the largest datagram, so that every
	// payload is counted whole.
	static constexpr int kReceiveBufferSize = 65536;

	static basics::Result<Network> Open(std::uint16_t port);

	// Receives through the slot until it reports that nothing is waiting.
	void RunFrame();
	// net_stats [reset | count BYTES]
	void AddCommands(Console &console);
	// net_stats counts what reached the engine from these clients' addresses.
	void CountDatagramsFrom(const Clients *pClients) { m_pClients = pClients; }

	std::uint16_t Port() const { return m_socket.Local().port; }
	int ReceiveBufferBytes() const { return m_receiveBufferBytes; }

private:
	// Datagrams per tenth of a second over the last second, for the rate.
	static constexpr int kRateBuckets = 10;
	// One clock reading per this many datagrams keeps its cost a small part of a receive's,
	// and the counting inside a tenth of a second unless a receive takes over 10 ms.
	static constexpr std::uint64_t kDatagramsPerClockReading = 8;

	Network(udp::Socket socket, int receiveBufferBytes, ReceiveHook pfnEngineReceive)
		: m_socket(std::move(socket)), m_receiveBufferBytes(receiveBufferBytes), m_pfnEngineReceive(pfnEngineReceive)
	{
	}
	void GuardReceiveSlot();
	void ReportOversized();
	void CountDatagram(Clock::time_point now);
	void CountIfFromClient(const unsigned char *pFrom, int fromLength);
	void PrintStats(Clock::time_point now);
	void ResetStats();
	void CountSize(const std::string &bytes);

	udp::Socket m_socket;
	int m_receiveBufferBytes;
	// What tier0 had in the receive slot when the server opened its port, before any module.
	ReceiveHook m_pfnEngineReceive;
	std::uint64_t m_empty = 0;
	std::uint64_t m_withPayload = 0;
	std::uint64_t m_payloadBytes = 0;
	// net_stats count BYTES: the datagrams of exactly that size that reached the engine, so
	// that a load's own payloads are told apart from what a module reports in place of an
	// empty datagram. -1 while nothing is asked.
	int m_countedSize = -1;
	std::uint64_t m_ofCountedSize = 0;
	// Receive results larger than the buffer, which only a faulty module reports.
	std::uint64_t m_oversized = 0;
	udp::PayloadDigest m_payloadDigest;
	std::array<std::uint64_t, kRateBuckets> m_buckets{};
	std::int64_t m_currentBucket = 0; // tenths of a second since the epoch of the clock
	std::uint64_t m_peakRate = 0;
	const Clients *m_pClients = nullptr;
	std::uint64_t m_fromClients = 0;
	// CPU time of the frame thread inside the receive loop: what a module in the slot costs.
	std::chrono::nanoseconds m_receiveCpu{0};
};
} // namespace testbed
