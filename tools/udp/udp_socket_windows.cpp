/*
 * Wraps an IPv4 UDP socket in Windows Sockets calls. Bind starts the library itself, so no earlier
 * InitializeNetworking call is needed, and opens the handle that the other methods use until Close
 * resets it to -1. Errors from socket calls carry the numeric WSAGetLastError code, while
 * ReceiveFrom answers -1.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "sockaddr_ipv4.h"
#include "udp_socket.h"

namespace udp
{
namespace
{
std::string LastError(const std::string &what)
{
	return what + ": Windows Sockets error " + std::to_string(WSAGetLastError());
}
} // namespace

basics::Result<void> InitializeNetworking()
{
	// A local static is initialised once, even with several threads calling, so later calls reuse
	// the first result, a failure included.
	static const int s_result = [] {
		WSADATA data;
		return WSAStartup(MAKEWORD(2, 2), &data);
	}();
	// WSAStartup returns its error code directly instead of leaving it for WSAGetLastError.
	if (s_result != 0)
		return basics::Error{"WSAStartup failed with " + std::to_string(s_result)};
	return {};
}

basics::Result<Socket> Socket::Bind(Endpoint local)
{
	const basics::Result<void> started = InitializeNetworking();
	if (!started.Ok())
		return basics::Error{started.ErrorMessage()};
	const SOCKET handle = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
	if (handle == INVALID_SOCKET)
		return basics::Error{LastError("socket")};
	sockaddr_in address = ToSockaddr(local);
	if (::bind(handle, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0)
	{
		// Taken before closesocket, which may replace the last error code.
		basics::Error error{LastError("bind " + FormatAddress(local.address) + ":" + std::to_string(local.port))};
		::closesocket(handle);
		return error;
	}
	int length = sizeof(address);
	::getsockname(handle, reinterpret_cast<sockaddr *>(&address), &length);
	local.port = ntohs(address.sin_port);
	return Socket(static_cast<std::intptr_t>(handle), local);
}

void Socket::Close()
{
	// SOCKET is unsigned and INVALID_SOCKET converts to -1, so that one value marks a closed
	// socket.
	if (m_handle != -1)
		::closesocket(static_cast<SOCKET>(m_handle));
	m_handle = -1;
}

basics::Result<void> Socket::SetNonBlocking()
{
	u_long nonBlocking = 1;
	if (::ioctlsocket(static_cast<SOCKET>(m_handle), FIONBIO, &nonBlocking) != 0)
		return basics::Error{LastError("ioctlsocket")};
	return {};
}

int Socket::SetReceiveBuffer(int bytes)
{
	::setsockopt(
		static_cast<SOCKET>(m_handle), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char *>(&bytes), sizeof(bytes));
	int granted = 0;
	int length = sizeof(granted);
	::getsockopt(static_cast<SOCKET>(m_handle), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char *>(&granted), &length);
	// A refused request shows only here: this is the size in force, or 0 when it cannot be read.
	return granted;
}

std::optional<std::string> Socket::KernelReport() const
{
	return std::nullopt;
}

basics::Result<void> Socket::SendTo(Endpoint destination, const void *data, std::size_t size)
{
	sockaddr_in address = ToSockaddr(destination);
	const int sent = ::sendto(static_cast<SOCKET>(m_handle), static_cast<const char *>(data), static_cast<int>(size), 0,
		reinterpret_cast<sockaddr *>(&address), sizeof(address));
	if (sent == SOCKET_ERROR || static_cast<std::size_t>(sent) != size)
		return basics::Error{LastError("sendto")};
	return {};
}
int Socket::ReceiveFrom(void *data, std::size_t size, Endpoint &from)
{
	sockaddr_in address{};
	int length = sizeof(address);
	const int received = ::recvfrom(static_cast<SOCKET>(m_handle), static_cast<char *>(data), static_cast<int>(size), 0,
		reinterpret_cast<sockaddr *>(&address), &length);
	// A datagram longer than the buffer also fails, with WSAEMSGSIZE, and yields -1; an empty one
	// yields 0.
	if (received == SOCKET_ERROR)
		return -1;
	from.address = ntohl(address.sin_addr.s_addr);
	from.port = ntohs(address.sin_port);
	return received;
}
} // namespace udp
