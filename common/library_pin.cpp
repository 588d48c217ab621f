#include "library_pin.h"
#include "tier0/dbg.h"

// Not in an unnamed namespace only so that a unit test's seam can start over; each module
// keeps its symbols to itself.
bool g_bOwnLibraryPinned = false;

bool PinOwnLibrary(const char *pModuleName)
{
	if (g_bOwnLibraryPinned)
		return true;
	// Any address of this file lies in the library it is compiled into.
	const void *pOwnCode = reinterpret_cast<const void *>(&PinOwnLibrary);
	if (PinLibraryAt(pOwnCode))
		g_bOwnLibraryPinned = true;
	else if (HoldLibraryAt(pOwnCode))
	{
		g_bOwnLibraryPinned = true;
		Warning("%s: the system refused to pin its library; a reference of its own keeps it in memory\n", pModuleName);
	}
	return g_bOwnLibraryPinned;
}

bool IsOwnLibraryPinned()
{
	return g_bOwnLibraryPinned;
}
