#include <errno.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "module_clock.h"

namespace
{
// The microsecond reading is the same clock: a pause shows in both alike, each reading
// leaves errno as it was (the receive path reads the clock between a failed receive and
// the engine's look at its error), and readings never go back.
TEST(ModuleClockLinux, MicrosecondsFollowTheSameClockAndKeepErrno)
{
	errno = EAGAIN;
	const unsigned int beforeUs = ModuleClockMicroseconds();
	const unsigned int beforeMs = ModuleClockMilliseconds();
	EXPECT_EQ(errno, EAGAIN);
	unsigned int last = beforeUs;
	for (int i = 0; i < 100000; ++i)
	{
		const unsigned int now = ModuleClockMicroseconds();
		ASSERT_LT(now - last, 1000000000u) << "went back";
		last = now;
	}
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	const unsigned int elapsedUs = ModuleClockMicroseconds() - beforeUs;
	const unsigned int elapsedMs = ModuleClockMilliseconds() - beforeMs;
	EXPECT_EQ(errno, EAGAIN);
	EXPECT_GE(elapsedUs, 40000u);
	EXPECT_LT(elapsedUs, 5000000u);
	// Taken a moment apart, the two differ by the reading order's few microseconds at most,
	// and by the millisecond's rounding.
	EXPECT_LE(elapsedMs, elapsedUs / 1000 + 2);
	EXPECT_GE(elapsedMs + 2, elapsedUs / 1000);
}
} // namespace
