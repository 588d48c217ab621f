#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "shield_probe.h"

namespace
{
// Loopback hands a datagram over within the sending call; the wait only bounds a slow one. It
// holds the engine's frame where nothing comes (a rule that drops it on loopback), once.
const int ARRIVAL_WAIT_MS = 20;

// Sends one empty datagram from s to itself; whether it arrived.
bool EmptyDatagramArrives(int s, const struct sockaddr_in &self)
{
	if (sendto(s, "", 0, 0, reinterpret_cast<const struct sockaddr *>(&self), sizeof(self)) != 0)
		return false;
	struct pollfd waiting;
	waiting.fd = s;
	waiting.events = POLLIN;
	waiting.revents = 0;
	if (poll(&waiting, 1, ARRIVAL_WAIT_MS) != 1)
		return false;
	char byte;
	return recv(s, &byte, sizeof(byte), MSG_DONTWAIT) == 0;
}

ShieldProbeResult Probe(int s, const struct sock_filter *pProgram, int nLength)
{
	struct sockaddr_in self;
	memset(&self, 0, sizeof(self));
	self.sin_family = AF_INET;
	self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t size = sizeof(self);
	if (bind(s, reinterpret_cast<struct sockaddr *>(&self), sizeof(self)) != 0 ||
		getsockname(s, reinterpret_cast<struct sockaddr *>(&self), &size) != 0)
		return SHIELD_PROBE_UNKNOWN;
	// A rule that drops empty datagrams on loopback would look like the kernel's failure.
	if (!EmptyDatagramArrives(s, self))
		return SHIELD_PROBE_UNKNOWN;
	struct sock_fprog attached;
	attached.len = static_cast<unsigned short>(nLength);
	attached.filter = const_cast<struct sock_filter *>(pProgram);
	if (setsockopt(s, SOL_SOCKET, SO_ATTACH_FILTER, &attached, sizeof(attached)) != 0)
		return SHIELD_PROBE_UNKNOWN;
	return EmptyDatagramArrives(s, self) ? SHIELD_PROBE_PASSES : SHIELD_PROBE_DROPS;
}
} // namespace

ShieldProbeResult ProbeEmptyDatagram(const struct sock_filter *pProgram, int nLength)
{
	const int savedErrno = errno;
	ShieldProbeResult result = SHIELD_PROBE_UNKNOWN;
	const int s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
	if (s >= 0)
	{
		result = Probe(s, pProgram, nLength);
		close(s);
	}
	errno = savedErrno;
	return result;
}
