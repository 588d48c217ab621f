// Plays back a chosen local time through slot 23 of g_pVCR while the object lives.
#pragma once

#include <ctime>

#include "tier0/vcr.h"

class LocalTimePlayback
{
public:
	LocalTimePlayback() : m_pfnSaved(g_pVCR->Hook_LocalTime)
	{
		Set(2024, 3, 7, 21, 5, 2);
		g_pVCR->Hook_LocalTime = Fill;
	}
	~LocalTimePlayback() { g_pVCR->Hook_LocalTime = m_pfnSaved; }
	LocalTimePlayback(const LocalTimePlayback &) = delete;
	LocalTimePlayback &operator=(const LocalTimePlayback &) = delete;

	// Calendar year, month 1 to 12, day, hour 0 to 23, minute, second.
	static void Set(int year, int month, int day, int hour, int minute, int second)
	{
		s_Time = {};
		s_Time.tm_year = year - 1900;
		s_Time.tm_mon = month - 1;
		s_Time.tm_mday = day;
		s_Time.tm_hour = hour;
		s_Time.tm_min = minute;
		s_Time.tm_sec = second;
	}

private:
	static void Fill(struct tm *today) { *today = s_Time; }

	static inline struct tm s_Time = {};
	VCRLocalTimeFn m_pfnSaved;
};
