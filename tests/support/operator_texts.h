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
