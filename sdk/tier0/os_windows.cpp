/*
 * Implements tier0's operating system calls on Windows; winsock2.h precedes windows.h, which could
 * otherwise bring in the conflicting older socket header.
 */
#include <winsock2.h>
#include <windows.h>
#include <time.h>

#include "tier0/os.h"

int Tier0_SystemReceive(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen)
{
	return recvfrom(static_cast<SOCKET>(s), buf, len, flags, from, fromlen);
}

void Tier0_SystemLocalTime(struct tm *today)
{
	// msvcrt's localtime keeps its result per thread.
	const time_t now = time(nullptr);
	// When the conversion fails, the caller's structure is left untouched.
	if (const struct tm *local = localtime(&now))
		*today = *local;
}

int Tier0_LogicalProcessorCount()
{
	SYSTEM_INFO info;
	GetSystemInfo(&info);
	return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}
