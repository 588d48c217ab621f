// An endpoint as the socket library's IPv4 address record, in network byte order; the
// same on both platforms once each one's socket header is in.
#pragma once

#if defined(_WIN32)
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

#include "udp_socket.h"

namespace udp
{
inline sockaddr_in ToSockaddr(Endpoint endpoint)
{
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(endpoint.address);
	address.sin_port = htons(endpoint.port);
	return address;
}
} // namespace udp
