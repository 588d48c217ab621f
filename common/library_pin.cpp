#include "library_pin.h"

namespace
{
bool g_bOwnLibraryPinned = false;
} // namespace

bool PinOwnLibrary()
{
	// Any address of this file lies in the library it is compiled into.
	if (!g_bOwnLibraryPinned)
		g_bOwnLibraryPinned = PinLibraryAt(reinterpret_cast<const void *>(&PinOwnLibrary));
	return g_bOwnLibraryPinned;
}

bool IsOwnLibraryPinned()
{
	return g_bOwnLibraryPinned;
}
