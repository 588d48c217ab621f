#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rate_window.h"

namespace
{
std::string Rates(const CRateWindow &window)
{
	char line[RATE_LINE_SIZE];
	FormatRateLine(window, "Counted", line);
	return line;
}

struct TickCase
{
	unsigned int ms;
	unsigned int total;
};

struct RateCase
{
	const char *label;
	unsigned int startMs;        // the clock's reading at the first tick
	std::vector<TickCase> ticks; // after the first, ms counted from startMs
	std::string line;
};

// What was counted between the starts of whole seconds: a gap between ticks falls in the
// second under way; the clock's and the total's wraps drop out of every difference.
TEST(RateWindow, GivesTheRiseOverTheLastSecondAndTheAverageOverTheSecondsItKnows)
{
	const RateCase cases[] = {
		{"NoWholeSecondYet", 5000, {{0, 0}, {999, 40}},
			"Counted a second: not measured yet (it takes a whole second)\n"},
		{"OneSecond", 5000, {{0, 0}, {500, 30}, {1000, 50}},
			"Counted a second: 30 over the last second, 30 on average over the last 1 second\n"},
		{"TwoSeconds", 5000, {{0, 0}, {999, 10}, {1000, 11}, {1999, 31}, {2000, 32}},
			"Counted a second: 21 over the last second, 15 on average over the last 2 seconds\n"},
		{"GapFallsInTheSecondUnderWay", 5000, {{0, 0}, {10, 5}, {3500, 905}, {4000, 905}},
			"Counted a second: 900 over the last second, 226 on average over the last 4 seconds\n"},
		{"MoreThanAMinute", 5000, {{0, 0}, {100, 600}, {61000, 600}, {62000, 660}, {63000, 660}},
			"Counted a second: 60 over the last second, 1 on average over the last 60 seconds\n"},
		{"ClockWraps", 0xFFFFFE0Cu, {{0, 0}, {500, 7}, {1000, 8}},
			"Counted a second: 7 over the last second, 7 on average over the last 1 second\n"},
		{"TotalWraps", 5000, {{0, 0xFFFFFFF0u}, {500, 0x10u}, {1000, 0x10u}},
			"Counted a second: 32 over the last second, 32 on average over the last 1 second\n"},
	};
	for (const RateCase &c : cases)
	{
		CRateWindow window;
		for (const TickCase &tick : c.ticks)
			window.Tick(c.startMs + tick.ms, tick.total);
		EXPECT_EQ(Rates(window), c.line) << c.label;
	}
}

TEST(RateWindow, KnowsAtMostAMinuteOfSeconds)
{
	CRateWindow window;
	for (unsigned int second = 0; second <= 200; ++second)
		window.Tick(second * 1000, second * 3);
	EXPECT_EQ(window.KnownSeconds(), RATE_WINDOW_SECONDS);
	EXPECT_EQ(window.RiseOverLast(1), 3u);
	EXPECT_EQ(window.RiseOverLast(RATE_WINDOW_SECONDS), 180u);
}
} // namespace
