// What quenchline's qln_status prints, built from its fixed formats: the one copy the unit
// tests and the testbed drivers both compare with.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// One row of the qln_status listing.
inline std::string QlnStatusRow(const std::string &address, int occurrences)
{
	char row[64];
	std::snprintf(row, sizeof(row), "%-16s  %-9i\n", address.c_str(), occurrences);
	return row;
}

// The listing around its rows, already formatted.
inline std::string QlnStatusText(bool bEnabled, const std::string &rows, int total)
{
	return std::string(bEnabled ? "Plugin enabled.\n" : "Plugin diabled.\n - Use qln_enable CVAR to enable.\n") +
		"Blocked IPs:\n   IP Address   | Occurences\n----------------+-----------\n" + rows + "\nBlocked " +
		std::to_string(total) + " packets total.\n";
}

// The listing of (address, occurrences) rows.
inline std::string QlnStatus(bool bEnabled, const std::vector<std::pair<std::string, int>> &rows, int total)
{
	std::string text;
	for (const auto &[address, count] : rows)
		text += QlnStatusRow(address, count);
	return QlnStatusText(bEnabled, text, total);
}

// The lines qln_status adds after the total while qln_kernel is not 0.
inline std::string QlnKernelStatusText(int sockets, unsigned int drops)
{
	return "Kernel filter on " + std::to_string(sockets) + " sockets; their drop counters rose by " +
		std::to_string(drops) +
		" since attaching (this counts datagrams a full receive buffer could not hold, too).\n"
		"One empty datagram in 16 passes the kernel filter and is counted above.\n";
}
