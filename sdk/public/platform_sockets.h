// The socket library's address types and inet_ntoa: Windows Sockets on Windows (link
// ws2_32), the C library's on Linux.
#ifndef SDK_PLATFORM_SOCKETS_H
#define SDK_PLATFORM_SOCKETS_H

#include "platform.h"

#if defined(PLATFORM_WINDOWS)
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#endif // SDK_PLATFORM_SOCKETS_H
