#include <stdio.h>

#include "rate_window.h"

namespace
{
const unsigned int MILLISECONDS_PER_SECOND = 1000;
} // namespace

void CRateWindow::Tick(unsigned int nowMs, unsigned int total)
{
	if (m_nSnapshots == 0)
	{
		m_Totals[0] = total;
		m_nSnapshots = 1;
		m_nSecondStart = nowMs;
		m_nLastTotal = total;
		return;
	}
	// Unsigned: the clock's wrap round 2^32 drops out of the difference.
	const unsigned int elapsed = nowMs - m_nSecondStart;
	if (elapsed >= MILLISECONDS_PER_SECOND)
	{
		unsigned int seconds = elapsed / MILLISECONDS_PER_SECOND;
		m_nSecondStart += seconds * MILLISECONDS_PER_SECOND;
		// After a gap longer than the ring, every entry is that tick's total.
		if (seconds > static_cast<unsigned int>(SNAPSHOTS))
			seconds = SNAPSHOTS;
		for (unsigned int i = 0; i < seconds; ++i)
		{
			m_nNewest = (m_nNewest + 1) % SNAPSHOTS;
			m_Totals[m_nNewest] = m_nLastTotal;
			if (m_nSnapshots < SNAPSHOTS)
				++m_nSnapshots;
		}
	}
	m_nLastTotal = total;
}

unsigned int CRateWindow::RiseOverLast(int seconds) const
{
	return m_Totals[m_nNewest] - m_Totals[(m_nNewest + SNAPSHOTS - seconds) % SNAPSHOTS];
}

void FormatRateLine(const CRateWindow &window, const char *pWhat, char (&line)[RATE_LINE_SIZE])
{
	const int known = window.KnownSeconds();
	if (known == 0)
	{
		snprintf(line, sizeof(line), "%s a second: not measured yet (it takes a whole second)\n", pWhat);
		return;
	}
	snprintf(line, sizeof(line), "%s a second: %u over the last second, %u on average over the last %d second%s\n",
		pWhat, window.RiseOverLast(1), window.RiseOverLast(known) / static_cast<unsigned int>(known), known,
		known == 1 ? "" : "s");
}
