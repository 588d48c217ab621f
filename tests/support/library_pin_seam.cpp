/*
 * Counts each call and returns the preset answer, ignoring the address.
 */
#include "library_pin.h"
#include "library_pin_seam.h"

bool PinLibraryAt(const void *)
{
	++LibraryPinSeam::pins;
	return LibraryPinSeam::pinWorks;
}

bool HoldLibraryAt(const void *)
{
	++LibraryPinSeam::holds;
	return LibraryPinSeam::holdWorks;
}
