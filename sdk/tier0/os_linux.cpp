/*
 * Implements tier0's operating system calls with the Linux socket, time and sysconf functions.
 */
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "tier0/os.h"

int Tier0_SystemReceive(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen)
{
	// Cast to size_t, a negative length would become a huge one.
	if (len < 0)
		return -1;
	socklen_t addressLength = fromlen != nullptr && *fromlen > 0 ? static_cast<socklen_t>(*fromlen) : 0;
	const ssize_t received = recvfrom(s, buf, static_cast<size_t>(len), flags, from,
		from != nullptr && fromlen != nullptr ? &addressLength : nullptr);
	// A failed receive leaves the caller's address length as it was.
	if (received >= 0 && from != nullptr && fromlen != nullptr)
		*fromlen = static_cast<int>(addressLength);
	return static_cast<int>(received);
}

void Tier0_SystemLocalTime(struct tm *today)
{
	const time_t now = time(nullptr);
	localtime_r(&now, today);
}

int Tier0_LogicalProcessorCount()
{
	const long count = sysconf(_SC_NPROCESSORS_ONLN);
	// sysconf reports failure as -1, which becomes 1 here.
	return count > 0 ? static_cast<int>(count) : 1;
}
