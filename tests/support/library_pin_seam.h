// Stands in for the system's side of the library pin in the unit tests, where the module's
// parts are linked into the test program: each way of keeping the library answers as told,
// and the calls are counted.
#pragma once

struct LibraryPinSeam
{
	static inline bool pinWorks = true;
	static inline bool holdWorks = true;
	static inline int pins = 0;  // PinLibraryAt calls
	static inline int holds = 0; // HoldLibraryAt calls
};
