/*
 * Reads the calling thread's CPU clock, which stands still while it sleeps.
 */
#include <time.h>

#include "clock.h"

namespace testbed
{
std::chrono::nanoseconds ThreadCpuTime()
{
	timespec now{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}
} // namespace testbed
