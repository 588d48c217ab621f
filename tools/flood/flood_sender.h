// The sending side of flood: one socket bound to each source address, datagrams sent in
// rotation at a steady rate, bounded in count and time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
};

// Room for as many open sockets as there are sources; one implementation per platform.
bool EnsureOpenFileLimit(int sockets, std::string &error);

class Sender
{
public:
	using Progress = std::function<void(std::uint64_t sent, double seconds)>;

	// Binds the source sockets and makes sure that datagrams really leave from their
	// addresses; fills error and returns nothing when they cannot.
	static std::optional<Sender> Prepare(const Options &options, std::string &error);

	// Progress is told about once a second.
	Report Run(const Progress &progress);

private:
	Sender(const Options &options, std::vector<udp::Socket> sockets) : m_options(options), m_sockets(std::move(sockets)) {}

	Options m_options;
	std::vector<udp::Socket> m_sockets;
};

std::string Summary(const Options &options, const Report &report);
} // namespace flood
