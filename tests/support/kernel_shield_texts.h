// What the kernel shield adds to either module's status: the one copy the tests compare with.
#pragma once

#include <string>

// The line the kernel shield adds to a module's status while it can act or is on a socket.
inline std::string KernelStatusText(int sockets, int owned, unsigned int drops)
{
	return "Kernel filter on " + std::to_string(sockets) + " sockets, " + std::to_string(owned) +
		" of them attached by this module; their drop counters rose by " + std::to_string(drops) +
		" since it went on (this counts datagrams a full receive buffer could not hold, too).\n";
}

// The shield's line for a socket it lets 1 in sample through.
inline std::string KernelSampleText(int socket, unsigned int sample)
{
	return "Socket " + std::to_string(socket) + ": one empty datagram in " + std::to_string(sample) +
		" passes the kernel filter; the counts above are estimated, each counted as " + std::to_string(sample) + ".\n";
}
