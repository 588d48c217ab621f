// The socket library's address types, inet_ntoa and the socket error: Windows Sockets on
// Windows (link ws2_32), the C library's on Linux.
#ifndef SDK_PLATFORM_SOCKETS_H
#define SDK_PLATFORM_SOCKETS_H

#include "platform.h"

#if defined(PLATFORM_WINDOWS)
#include <winsock2.h>

// What a non-blocking receive reports when nothing is waiting.
#define SOCKET_ERROR_WOULD_BLOCK WSAEWOULDBLOCK
inline int LastSocketError()
{
	return WSAGetLastError();
}
inline void SetLastSocketError(int error)
{
	WSASetLastError(error);
}
#else
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <sys/socket.h>

#define SOCKET_ERROR_WOULD_BLOCK EWOULDBLOCK
inline int LastSocketError()
{
	return errno;
}
inline void SetLastSocketError(int error)
{
	errno = error;
}
#endif

#endif // SDK_PLATFORM_SOCKETS_H
