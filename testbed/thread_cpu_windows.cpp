/*
 * Sums the calling thread's kernel and user time; zero if the query fails.
 */
#include <windows.h>

#include "clock.h"

namespace testbed
{
std::chrono::nanoseconds ThreadCpuTime()
{
	FILETIME created, exited, kernel, user;
	if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user))
		return std::chrono::nanoseconds{0};
	const auto ticks = [](const FILETIME &time) {
		// Widened before the shift: shifting a 32-bit DWORD by 32 is undefined.
		return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
	};
	return std::chrono::nanoseconds((ticks(kernel) + ticks(user)) * 100); // 100 ns ticks
}
} // namespace testbed
