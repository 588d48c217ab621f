#include <windows.h>

#include "module_clock.h"

// GetTickCount is on every Windows the engine runs on (GetTickCount64 needs Vista), and it
// wraps at 2^32 milliseconds just as the clock's readings do.
unsigned int ModuleClockMilliseconds()
{
	return static_cast<unsigned int>(GetTickCount());
}
