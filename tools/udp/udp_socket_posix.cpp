/*
 * Wraps an IPv4 UDP socket in Linux system calls. Bind opens the handle that the other methods
 * work on, and Close gives it up and resets it to -1. Received addresses and bound ports are
 * turned into host byte order. Most failures come back as errors with the errno text, while
 * ReceiveFrom answers -1 and KernelReport nothing.
 */
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "sockaddr_ipv4.h"
#include "udp_socket.h"

namespace udp
{
namespace
{
std::string LastError(const char *what)
{
	return std::string(what) + ": " + std::strerror(errno);
}
} // namespace

basics::Result<void> InitializeNetworking()
{
	return {};
}

basics::Result<Socket> Socket::Bind(Endpoint local)
{
	const int handle = ::socket(AF_INET, SOCK_DGRAM, 0);
	if (handle < 0)
		return basics::Error{LastError("socket")};
	sockaddr_in address = ToSockaddr(local);
	if (::bind(handle, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0)
	{
		// Built before close, which may overwrite errno.
		basics::Error error{
			LastError(("bind " + FormatAddress(local.address) + ":" + std::to_string(local.port)).c_str())};
		::close(handle);
		return error;
	}
	// Port 0 lets the system pick one, so the port really bound is read back into the endpoint.
	socklen_t length = sizeof(address);
	::getsockname(handle, reinterpret_cast<sockaddr *>(&address), &length);
	local.port = ntohs(address.sin_port);
	return Socket(handle, local);
}

void Socket::Close()
{
	// The reset to -1 makes a second Close harmless to a descriptor number reused since.
	if (m_handle >= 0)
		::close(static_cast<int>(m_handle));
	m_handle = -1;
}

basics::Result<void> Socket::SetNonBlocking()
{
	// F_SETFL replaces the status flags as a set, so the present ones are read and kept.
	const int flags = ::fcntl(static_cast<int>(m_handle), F_GETFL, 0);
	if (flags < 0 || ::fcntl(static_cast<int>(m_handle), F_SETFL, flags | O_NONBLOCK) != 0)
		return basics::Error{LastError("fcntl")};
	return {};
}

int Socket::SetReceiveBuffer(int bytes)
{
	// The forced variant passes the system's ceiling (net.core.rmem_max) where we may.
	if (::setsockopt(static_cast<int>(m_handle), SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof(bytes)) != 0)
		::setsockopt(static_cast<int>(m_handle), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
	int granted = 0;
	socklen_t length = sizeof(granted);
	::getsockopt(static_cast<int>(m_handle), SOL_SOCKET, SO_RCVBUF, &granted, &length);
	// Linux doubles the request for its own bookkeeping and reports that: 65536 granted in full
	// returns 131072.
	return granted;
}

std::optional<std::string> Socket::KernelReport() const
{
	std::uint32_t info[SK_MEMINFO_VARS] = {};
	socklen_t size = sizeof(info);
	if (::getsockopt(static_cast<int>(m_handle), SOL_SOCKET, SO_MEMINFO, info, &size) != 0)
		return std::nullopt;
	std::string text = std::to_string(info[SK_MEMINFO_DROPS]) + ", filter ";
	// Asked with room for no instruction, the system gives only the program's length.
	socklen_t instructions = 0;
	if (::getsockopt(static_cast<int>(m_handle), SOL_SOCKET, SO_GET_FILTER, nullptr, &instructions) != 0)
		return text + "eBPF";
	// With 12 drops and a seven-instruction program: "12, filter classic, 7 instructions".
	return text + (instructions == 0 ? "none" : "classic, " + std::to_string(instructions) + " instructions");
}

basics::Result<void> Socket::SendTo(Endpoint destination, const void *data, std::size_t size)
{
	sockaddr_in address = ToSockaddr(destination);
	const ssize_t sent =
		::sendto(static_cast<int>(m_handle), data, size, 0, reinterpret_cast<sockaddr *>(&address), sizeof(address));
	if (sent < 0 || static_cast<std::size_t>(sent) != size)
		return basics::Error{LastError("sendto")};
	return {};
}
int Socket::ReceiveFrom(void *data, std::size_t size, Endpoint &from)
{
	sockaddr_in address{};
	socklen_t length = sizeof(address);
	const ssize_t received =
		::recvfrom(static_cast<int>(m_handle), data, size, 0, reinterpret_cast<sockaddr *>(&address), &length);
	// A result of 0 is an empty datagram; -1 includes nothing waiting on a non-blocking socket,
	// and leaves the sender's endpoint untouched.
	if (received < 0)
		return -1;
	from.address = ntohl(address.sin_addr.s_addr);
	from.port = ntohs(address.sin_port);
	return static_cast<int>(received);
}
} // namespace udp
