/*
 * Sleeps a millisecond between frames and, on request, installs a local-time hook that reports the
 * one time held in s_fixedTime.
 */
#include "clock.h"

#include <ctime>
#include <thread>

#include "tier0/vcr.h"

namespace testbed
{
namespace
{
std::tm s_fixedTime{};

void ReportFixedTime(struct tm *today)
{
	*today = s_fixedTime;
}
} // namespace

void SleepBetweenFrames()
{
	std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void FixLocalTime(const LocalTime &time)
{
	s_fixedTime = std::tm{};
	s_fixedTime.tm_year = time.year - 1900;
	s_fixedTime.tm_mon = time.month - 1;
	s_fixedTime.tm_mday = time.day;
	s_fixedTime.tm_hour = time.hour;
	s_fixedTime.tm_min = time.minute;
	s_fixedTime.tm_sec = time.second;
	s_fixedTime.tm_isdst = -1;
	// mktime may adjust the fields it is given, for instance an hour skipped by daylight saving,
	// so it works on a copy and the requested time stays as written.
	std::tm normalised = s_fixedTime;
	std::mktime(&normalised); // fills in the weekday and the day of the year
	s_fixedTime.tm_wday = normalised.tm_wday;
	s_fixedTime.tm_yday = normalised.tm_yday;
	g_pVCR->Hook_LocalTime = ReportFixedTime;
}
} // namespace testbed
