#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "module_clock.h"

namespace
{
// The clock moves on in milliseconds: a pause of 50 ms shows as about that, never as
// nothing or as seconds (the bound is loose: the machine is shared).
TEST(ModuleClock, CountsMillisecondsAsTimePasses)
{
	const unsigned int before = ModuleClockMilliseconds();
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	const unsigned int elapsed = ModuleClockMilliseconds() - before;
	EXPECT_GE(elapsed, 40u);
	EXPECT_LT(elapsed, 5000u);
}
} // namespace
