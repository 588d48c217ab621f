// How fast a running total rose over the last second and the last minute: a ring of the
// total as it stood at the start of each of the last RATE_WINDOW_SECONDS + 1 seconds, fed by
// a tick. No allocation, a few instructions a tick.
#ifndef COMMON_RATE_WINDOW_H
#define COMMON_RATE_WINDOW_H

#include <stddef.h>

const int RATE_WINDOW_SECONDS = 60;

// The longest line FormatRateLine writes, with its terminating zero.
const size_t RATE_LINE_SIZE = 160;

class CRateWindow
{
public:
	constexpr CRateWindow() : m_Totals(), m_nNewest(0), m_nSnapshots(0), m_nSecondStart(0), m_nLastTotal(0) {}

	// The total as it stands at nowMs (ModuleClockMilliseconds). Each second that began since
	// the last tick takes the total of that tick: what was counted in a gap between ticks
	// falls in the second that is under way.
	void Tick(unsigned int nowMs, unsigned int total);

	// Whole seconds the ring can tell, 0 to RATE_WINDOW_SECONDS.
	int KnownSeconds() const { return m_nSnapshots > 0 ? m_nSnapshots - 1 : 0; }
	// How much the total rose over the last seconds whole seconds, 1 to KnownSeconds().
	unsigned int RiseOverLast(int seconds) const;

private:
	static const int SNAPSHOTS = RATE_WINDOW_SECONDS + 1;

	unsigned int m_Totals[SNAPSHOTS];
	int m_nNewest;               // the ring's entry for the second under way
	int m_nSnapshots;            // entries filled, up to SNAPSHOTS
	unsigned int m_nSecondStart; // when the second under way began
	unsigned int m_nLastTotal;
};

// "<what> a second: 120 over the last second, 95 on average over the last 60 seconds\n", or
// that no whole second has been measured yet.
void FormatRateLine(const CRateWindow &window, const char *pWhat, char (&line)[RATE_LINE_SIZE]);

#endif // COMMON_RATE_WINDOW_H
