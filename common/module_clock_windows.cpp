#include <windows.h>

#include "module_clock.h"

unsigned int ModuleClockMilliseconds()
{
	// Present since the first Windows, and as fine-grained (10-16 ms) as a frame needs.
	return GetTickCount();
}
