#include "network.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>

#include "clients.h"
#include "console.h"
#include "dynamic_library.h"
#include "whole_number.h"
#include "receive_slot.h"
#include "sockaddr_ipv4.h"

namespace testbed
{
namespace
{
std::int64_t BucketOf(Clock::time_point now)
{
	return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() / 100;
}
} // namespace

basics::Result<Network> Network::Open(std::uint16_t port)
{
	basics::Result<udp::Socket> socket = udp::Socket::Bind({udp::MakeAddress(127, 0, 0, 1), port});
	if (!socket.Ok())
		return basics::Error{
			"cannot open UDP port " + std::to_string(port) + " on 127.0.0.1: " + socket.ErrorMessage()};
	const basics::Result<void> nonBlocking = socket.Value().SetNonBlocking();
	if (!nonBlocking.Ok())
		return basics::Error{"cannot make the UDP socket non-blocking: " + nonBlocking.ErrorMessage()};
	const int granted = socket.Value().SetReceiveBuffer(kReceiveBufferBytes);
	return Network(std::move(socket.Value()), granted, ReadReceiveSlot());
}

void Network::GuardReceiveSlot()
{
	// A module that gives the slot back after the module it had saved was unloaded leaves a
	// function of an unloaded library there; calling it would bring the server down.
	const ReceiveHook pfnSlot = ReadReceiveSlot();
	if (pfnSlot != nullptr && dynlib::IsInLoadedImage(reinterpret_cast<const void *>(pfnSlot)))
		return;
	GiveBackReceiveSlot(m_pfnEngineReceive);
	PrintError("The receive slot held a function of an unloaded module; the engine's own receive is back in it\n");
}

void Network::RunFrame()
{
	GuardReceiveSlot();
	// A frame's receive loop can last long under a flood or a slow module: datagrams are
	// counted at the time they arrive, read afresh every kDatagramsPerClockReading.
	Clock::time_point now = Clock::now();
	std::uint64_t sinceReading = 0;
	static char buffer[kReceiveBufferSize];
	const std::chrono::nanoseconds cpuBefore = ThreadCpuTime();
	for (;;)
	{
		// Room for any address record the system fills in.
		alignas(8) unsigned char from[128] = {};
		int fromLength = sizeof(from);
		const int received = g_pVCR->Hook_recvfrom(
			m_socket.Handle(), buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr *>(from), &fromLength);
		if (received < 0)
			break;
		// A faulty module may report more than the buffer holds: nothing past it is read.
		if (received > static_cast<int>(sizeof(buffer)))
		{
			ReportOversized();
			continue;
		}
		if (++sinceReading == kDatagramsPerClockReading)
		{
			now = Clock::now();
			sinceReading = 0;
		}
		CountDatagram(now);
		CountIfFromClient(from, fromLength);
		if (received == m_countedSize)
			++m_ofCountedSize;
		if (received == 0)
			++m_empty;
		else
		{
			++m_withPayload;
			m_payloadBytes += static_cast<std::uint64_t>(received);
			m_payloadDigest.Add(buffer, static_cast<size_t>(received));
		}
	}
	m_receiveCpu += ThreadCpuTime() - cpuBefore;
}

void Network::ReportOversized()
{
	// Once until the count is reset: a module that does it for every datagram would
	// otherwise bury the console.
	if (m_oversized++ == 0)
		PrintError("network: the receive slot reported more bytes than the " + std::to_string(kReceiveBufferSize) +
			"-byte buffer holds; such results are counted in net_stats and not read\n");
}

void Network::CountDatagram(Clock::time_point now)
{
	const std::int64_t bucket = BucketOf(now);
	if (bucket != m_currentBucket)
	{
		// Buckets the clock moved past without a datagram are empty.
		for (std::int64_t b = m_currentBucket + 1; b <= bucket && b <= m_currentBucket + kRateBuckets; ++b)
			m_buckets[static_cast<size_t>(b % kRateBuckets)] = 0;
		m_currentBucket = bucket;
	}
	++m_buckets[static_cast<size_t>(bucket % kRateBuckets)];
	m_peakRate = std::max(m_peakRate, std::accumulate(m_buckets.begin(), m_buckets.end(), std::uint64_t{0}));
}

void Network::CountIfFromClient(const unsigned char *pFrom, int fromLength)
{
	if (m_pClients == nullptr || !m_pClients->AnyNetworked() || fromLength < static_cast<int>(sizeof(sockaddr_in)))
		return;
	sockaddr_in address;
	std::memcpy(&address, pFrom, sizeof(address));
	if (address.sin_family == AF_INET &&
		m_pClients->IsClientEndpoint(ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)))
		++m_fromClients;
}

void Network::PrintStats(Clock::time_point now)
{
	const std::int64_t bucket = BucketOf(now);
	std::uint64_t lastSecond = 0;
	for (std::int64_t b = bucket - kRateBuckets + 1; b <= bucket; ++b)
	{
		if (b > m_currentBucket - kRateBuckets && b <= m_currentBucket)
			lastSecond += m_buckets[static_cast<size_t>(b % kRateBuckets)];
	}
	Print("net_stats: " + std::to_string(m_empty + m_withPayload) + " datagrams reached the engine: " +
		std::to_string(m_empty) + " empty, " + std::to_string(m_withPayload) + " with payload (" +
		std::to_string(m_payloadBytes) + " bytes)\n" + "net_stats: rate " + std::to_string(lastSecond) +
		"/s over the last second, peak " + std::to_string(m_peakRate) + "/s\n" + "net_stats: receive CPU " +
		std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(m_receiveCpu).count()) + " us\n" +
		"net_stats: payload digest " + std::to_string(m_payloadDigest.Value()) + "\n" +
		"net_stats: " + std::to_string(m_oversized) + " results larger than the buffer, not read\n" +
		"net_stats: socket drops " + m_socket.KernelReport().value_or("not counted by this system") + "\n" +
		"net_stats: clients: " + std::to_string(m_pClients != nullptr ? m_pClients->Connected() : 0) + " connected, " +
		std::to_string(m_fromClients) + " datagrams from them reached the engine\n");
	if (m_countedSize >= 0)
		Print("net_stats: " + std::to_string(m_ofCountedSize) + " datagrams of " + std::to_string(m_countedSize) +
			" bytes\n");
}

void Network::ResetStats()
{
	m_empty = 0;
	m_withPayload = 0;
	m_payloadBytes = 0;
	m_payloadDigest.Reset();
	m_ofCountedSize = 0;
	m_oversized = 0;
	m_fromClients = 0;
	m_buckets.fill(0);
	m_peakRate = 0;
	m_receiveCpu = std::chrono::nanoseconds{0};
}

void Network::CountSize(const std::string &bytes)
{
	const std::optional<int> size = basics::ParseWholeNumber<int>(bytes, 0, kReceiveBufferSize);
	if (!size)
	{
		PrintError("net_stats count wants a number of bytes from 0 to " + std::to_string(kReceiveBufferSize) +
			", not \"" + bytes + "\"\n");
		return;
	}
	m_countedSize = *size;
	m_ofCountedSize = 0;
}

void Network::AddCommands(Console &console)
{
	console.AddCommand("net_stats", [this](const Command &command) {
		if (command.ArgCount() == 1 && command.argv[1] == "reset")
			ResetStats();
		else if (command.ArgCount() == 2 && command.argv[1] == "count")
			CountSize(command.argv[2]);
		else if (command.ArgCount() == 0)
			PrintStats(Clock::now());
		else
			PrintError("usage: net_stats [reset | count BYTES]\n");
	});
}
} // namespace testbed
