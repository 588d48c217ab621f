// The sending side of flood: one socket bound to each source address, datagrams sent in
// rotation at a steady rate, bounded in count and time. When the system allows fewer open
// sockets than there are sources, a window of sockets is rebound as the rotation moves on.
// With a batch above 1, one batch socket sends the same rotation, a batch per system call.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "batch_socket.h"
#include "flood_options.h"
#include "udp_socket.h"

namespace flood
{
struct Report
{
	std::uint64_t sent = 0;
	std::uint64_t failed = 0;
	std::string firstError;
	double seconds = 0;
	bool timeLimitReached = false;
	// Of the payloads sent, each of which starts with its datagram's number.
	std::uint64_t payloadDigest = 0;
};

// Raises the open-file limit towards room for `wanted` sockets and returns how many may
// be held open at once (at least 1); one implementation per platform.
int SocketBudget(int wanted);

class Sender
{
public:
	using Progress = std::function<void(std::uint64_t sent, double seconds)>;

	// Binds the source sockets and makes sure that datagrams really leave from their
	// addresses, or says why they cannot.
	static basics::Result<Sender> Prepare(const Options &options);

	// Progress is told about once a second.
	Report Run(const Progress &progress);

private:
	Sender(const Options &options, std::vector<udp::Socket> sockets);
	Sender(const Options &options, BatchSocket batchSocket);
	// The socket of source number `source`, bound afresh when its window slot holds another.
	basics::Result<udp::Socket *> SocketFor(int source);
	Report RunOneByOne(const Progress &progress);
	Report RunBatched(const Progress &progress);

	Options m_options;
	std::vector<udp::Socket> m_sockets;
	std::vector<int> m_boundSource;           // which source each socket is bound to
	std::optional<BatchSocket> m_batchSocket; // in place of m_sockets when the batch is above 1
};

std::string Summary(const Options &options, const Report &report);
} // namespace flood
