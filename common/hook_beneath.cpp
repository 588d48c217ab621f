/*
 * Turns a saved receive function into a status line: IsInOtherLibrary decides whether there is
 * anything to report, and the name it yields, or leaves empty, picks the wording.
 */
#include <stdio.h>

#include "hook_beneath.h"

namespace
{
// Enough for any file name either system gives a library.
const size_t LIBRARY_NAME_SIZE = 260;
} // namespace

bool HookBeneathLine(ReceiveHook pfnSaved, char (&pLine)[HOOK_BENEATH_LINE_SIZE])
{
	// Emptied before the test, so a caller that prints the line whatever the result prints
	// nothing.
	pLine[0] = '\0';
	char name[LIBRARY_NAME_SIZE];
	name[0] = '\0';
	if (pfnSaved == nullptr || !IsInOtherLibrary(reinterpret_cast<const void *>(pfnSaved), g_pVCR, name, sizeof(name)))
		return false;
	if (name[0] != '\0')
		snprintf(pLine, sizeof(pLine),
			"Beneath this module: the receive hook of %s, which may change empty datagrams before this module sees "
			"them.\n",
			name);
	else
		snprintf(pLine, sizeof(pLine),
			"Beneath this module: another module's receive hook (the system does not tell whose), which may change "
			"empty datagrams before this module sees them.\n");
	return true;
}
