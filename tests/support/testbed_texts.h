// The testbed's own console texts as its drivers read them.
#pragma once

#include <string>

// The first line of net_stats: what reached the engine since the last reset.
inline std::string NetStats(int empty, int withPayload, int bytes)
{
	return "net_stats: " + std::to_string(empty + withPayload) +
		" datagrams reached the engine: " + std::to_string(empty) + " empty, " + std::to_string(withPayload) +
		" with payload (" + std::to_string(bytes) + " bytes)\n";
}

// What the frame says when it finds a function of an unloaded module in the receive slot.
inline const std::string kSlotGuardText =
	"The receive slot held a function of an unloaded module; the engine's own receive is back in it\n";

// A command's first line of output, with its line end.
inline std::string FirstLine(const std::string &text)
{
	return text.substr(0, text.find('\n') + 1);
}
