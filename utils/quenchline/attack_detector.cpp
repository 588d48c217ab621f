#include "attack_detector.h"

namespace
{
// Datagrams a second of count in ms milliseconds, at most what 32 bits hold.
unsigned int RateOf(unsigned long long count, unsigned int ms)
{
	const unsigned long long rate = count * 1000u / ms;
	return rate > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned int>(rate);
}
} // namespace

AttackChange AttackDetector::Feed(const AttackSample &sample)
{
	m_nWindowMs += sample.elapsedMs;
	m_nWindowPressure += static_cast<unsigned long long>(sample.nonPlayerDatagrams) + sample.socketDrops;
	m_nWindowReached += sample.nonPlayerDatagrams;
	if (sample.emptySampling > m_nWindowSampling)
		m_nWindowSampling = sample.emptySampling;
	if (m_nWindowMs < ATTACK_WINDOW_MS)
		return ATTACK_UNCHANGED;
	return CloseWindow();
}

AttackChange AttackDetector::CloseWindow()
{
	// A frame longer than a window makes one longer window: its rate is still the rate.
	const unsigned int pressure = RateOf(m_nWindowPressure, m_nWindowMs);
	const unsigned int reached = RateOf(m_nWindowReached, m_nWindowMs);
	const bool bSparseSampling = m_nWindowSampling >= ATTACK_ENTER_SAMPLING;
	const unsigned int windowMs = m_nWindowMs;
	m_nWindowMs = 0;
	m_nWindowPressure = 0;
	m_nWindowReached = 0;
	m_nWindowSampling = 1;

	if (m_eState == ATTACK_CALM)
	{
		if (pressure < ATTACK_ENTER_RATE && !bSparseSampling)
			return ATTACK_UNCHANGED;
		m_eState = ATTACK_ON;
		m_nTriggerRate = pressure;
		m_nTriggerReachedRate = reached;
		m_nCalmMs = 0;
		return ATTACK_STARTED;
	}
	if (pressure >= ATTACK_EXIT_RATE || bSparseSampling)
	{
		m_nCalmMs = 0;
		return ATTACK_UNCHANGED;
	}
	m_nCalmMs += windowMs;
	if (m_nCalmMs < ATTACK_CALM_MS)
		return ATTACK_UNCHANGED;
	m_eState = ATTACK_CALM;
	m_nCalmMs = 0;
	return ATTACK_ENDED;
}

void AttackDetector::Reset()
{
	*this = AttackDetector();
}
