// What quenchline's qln_status prints, built from its fixed formats: the one copy the unit
// tests and the testbed drivers both compare with.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "kernel_shield_texts.h"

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

// The lines qln_status adds after the total while the shield can act, without a sampled socket.
inline std::string QlnKernelStatusText(int sockets, int owned, unsigned int drops)
{
	return KernelStatusText(sockets, owned, drops);
}
