#include <windows.h>

#include "module_clock.h"

// GetTickCount is on every Windows the engine runs on (GetTickCount64 needs Vista), and it
// wraps at 2^32 milliseconds just as the clock's readings do. It leaves the thread's last
// error alone, which the engine reads after a failed receive.
unsigned int ModuleClockMilliseconds()
{
	return static_cast<unsigned int>(GetTickCount());
}
