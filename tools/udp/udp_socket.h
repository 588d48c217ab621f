// A bound IPv4 UDP socket, for the stand-in server, the flood tool and the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "result.h"

namespace udp
{
struct Endpoint
{
	std::uint32_t address = 0; // host byte order: 127.0.0.1 is 0x7F000001
	std::uint16_t port = 0;
};

constexpr std::uint32_t MakeAddress(int a, int b, int c, int d)
{
	return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(b) << 16) |
		(static_cast<std::uint32_t>(c) << 8) | static_cast<std::uint32_t>(d);
}

constexpr bool IsLoopback(std::uint32_t address)
{
	return (address >> 24) == 127;
}

std::string FormatAddress(std::uint32_t address);
std::optional<std::uint32_t> ParseAddress(const std::string &text);

// Starts the platform's socket library once per process (Windows Sockets needs it).
basics::Result<void> InitializeNetworking();

class Socket
{
public:
	// Binds to local (port 0 picks a free one).
	static basics::Result<Socket> Bind(Endpoint local);

	Socket(Socket &&other) noexcept;
	Socket &operator=(Socket &&other) noexcept;
	Socket(const Socket &) = delete;
	Socket &operator=(const Socket &) = delete;
	~Socket();

	// The handle as the engine's receive slot takes it.
	int Handle() const { return static_cast<int>(m_handle); }
	Endpoint Local() const { return m_local; }

	basics::Result<void> SetNonBlocking();
	// Asks for a receive buffer of at least bytes; returns what the system granted.
	int SetReceiveBuffer(int bytes);
	// What the system says about datagrams for this socket before they are queued, where it
	// says it (Linux): how many it dropped (a full buffer, a socket filter) and which filter
	// the socket carries ("none", "classic, N instructions", or "eBPF" that it does not show).
	std::optional<std::string> KernelReport() const;
	basics::Result<void> SendTo(Endpoint destination, const void *data, std::size_t size);
	// One datagram into data: its size (0 for an empty one) and its sender, or -1 when
	// nothing is waiting on a non-blocking socket or on error.
	int ReceiveFrom(void *data, std::size_t size, Endpoint &from);

private:
	explicit Socket(std::intptr_t handle, Endpoint local) : m_handle(handle), m_local(local) {}
	void Close();

	std::intptr_t m_handle;
	Endpoint m_local;
};
} // namespace udp
