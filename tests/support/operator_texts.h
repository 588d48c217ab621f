// What both modules tell the operator beyond their own items' texts, built from the fixed
// wording: the one copy the unit tests and the testbed drivers compare with.
#pragma once

#include <string>

// The status line of a module with another module's hook beneath it, libraryFile being that
// hook's file name without its folder.
inline std::string HookBeneathText(const std::string &libraryFile)
{
	return "Beneath this module: the receive hook of " + libraryFile +
		", which may change empty datagrams before this module sees them.\n";
}

// quenchline's warning for the first line dropped since the registry was last cleared.
inline std::string DroppedLineWarning(const std::string &reason)
{
	return "Quenchline: a log line was dropped: " + reason +
		". Lines dropped later go untold until qln_reset or the next plugin load.\n";
}

// qln_top's and mire_top's answers: their lines before the rows, with no whole second
// measured yet (the first look at a fresh module), then one row per sender.
inline std::string TopHeadText(const std::string &what, int recorded, int most, int shown)
{
	return "Senders recorded: " + std::to_string(recorded) + " (at most " + std::to_string(most) + ")\n" + what +
		" a second: not measured yet (it takes a whole second)\nTop " + std::to_string(shown) + " by count:\n";
}

// A row of qln_top: the rank right-aligned in three places, the address left-aligned in 16.
inline std::string QlnTopRow(int rank, const std::string &address, int count)
{
	std::string rankText = std::to_string(rank);
	rankText.insert(0, rankText.size() < 3 ? 3 - rankText.size() : 0, ' ');
	std::string addressText = address;
	addressText.resize(address.size() < 16 ? 16 : address.size(), ' ');
	return rankText + ". " + addressText + " " + std::to_string(count) + "\n";
}

// A row of mire_top: the rank right-aligned in three places, the address and a tab.
inline std::string MireTopRow(int rank, const std::string &address, int count)
{
	std::string rankText = std::to_string(rank);
	rankText.insert(0, rankText.size() < 3 ? 3 - rankText.size() : 0, ' ');
	return rankText + ". " + address + "\t" + std::to_string(count) + "\n";
}

inline std::string TopUsageText(const std::string &command)
{
	return "usage: " + command + " [COUNT] (COUNT a whole number from 1 to 100, 10 when left out)\n";
}
