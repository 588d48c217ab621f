// flood's command line. Every destination and source lies in 127.0.0.0/8: the tool is for
// loading a server on this machine and can reach nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "payload_kinds.h"
#include "result.h"
#include "udp_socket.h"

namespace flood
{
struct Options
{
	std::uint16_t port = 0;
	std::uint32_t host = udp::MakeAddress(127, 0, 0, 1);
	std::uint32_t firstSource = udp::MakeAddress(127, 1, 0, 1); // sources count up from here
	int sources = 1;
	std::uint64_t count = 0; // 0: one datagram from each source
	int payload = 0;         // bytes per datagram; 0 sends empty datagrams
	Junk junk = Junk::None;  // --junk: a kind of junk instead of the payload above
	int minLength = 0;       // --length of random junk and split headers, both included
	int maxLength = 0;
	double rate = 20000; // datagrams per second; 0 sends as fast as the system takes them
	double seconds = 10; // stops after this long even when count is not reached
	int batch = 1;       // datagrams per system call; above 1, one socket sends from every source
	bool quiet = false;  // no progress lines
	bool help = false;   // --help or -h: the usage is wanted, and nothing is sent

	std::uint64_t Total() const { return count != 0 ? count : static_cast<std::uint64_t>(sources); }
	std::uint32_t LastSource() const { return firstSource + static_cast<std::uint32_t>(sources - 1); }
};

basics::Result<Options> ParseOptions(const std::vector<std::string> &args);
const char *Usage();
} // namespace flood
