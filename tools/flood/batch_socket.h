// One socket that hands the system many datagrams per call, each from a source address of
// its own in 127.0.0.0/8, so that a flood from thousands of sources needs neither a socket
// per source nor a system call per datagram. One implementation per platform; where the
// system has no such call, Open says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "result.h"
#include "udp_socket.h"

namespace flood
{
class BatchSocket
{
public:
	static constexpr int kMostPerCall = 1024;

	static basics::Result<BatchSocket> Open();

	BatchSocket(BatchSocket &&other) noexcept;
	BatchSocket &operator=(BatchSocket &&other) noexcept;
	BatchSocket(const BatchSocket &) = delete;
	BatchSocket &operator=(const BatchSocket &) = delete;
	~BatchSocket();

	// Sends count datagrams (at most kMostPerCall) to destination: datagram k from
	// sources[k], with the bytes of payloads[k], each of its own length. Returns how many the
	// system took, from the first on; an error only when it took none.
	basics::Result<int> Send(
		udp::Endpoint destination, const std::uint32_t *sources, const std::string_view *payloads, int count);

private:
	explicit BatchSocket(int handle);

	int m_handle;
	// The system's message records, kept between calls so that sending allocates nothing.
	std::vector<unsigned char> m_records;
};
} // namespace flood
