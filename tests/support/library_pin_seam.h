// Stands in for the system's side of the library pin in the unit tests, where the module's
// parts are linked into the test program: each way of keeping the library answers as told,
// and the calls are counted.
#pragma once

// What PinOwnLibrary remembers for the rest of the process (common/library_pin.cpp).
extern bool g_bOwnLibraryPinned;

struct LibraryPinSeam
{
	static inline bool pinWorks = true;
	static inline bool holdWorks = true;
	static inline int pins = 0;  // PinLibraryAt calls
	static inline int holds = 0; // HoldLibraryAt calls

	// As for a library just loaded: nothing pinned, nothing counted, both ways working.
	static void Reset()
	{
		g_bOwnLibraryPinned = false;
		pinWorks = holdWorks = true;
		pins = holds = 0;
	}
};
