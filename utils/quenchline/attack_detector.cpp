#include "attack_detector.h"

AttackChange AttackDetector::Feed(const AttackSample &sample)
{
	m_nWindowMs += sample.elapsedMs;
	m_nWindowPressure += static_cast<unsigned long long>(sample.nonPlayerDatagrams) + sample.socketDrops;
	if (sample.emptySampling > m_nWindowSampling)
		m_nWindowSampling = sample.emptySampling;
	if (m_nWindowMs < ATTACK_WINDOW_MS)
		return ATTACK_UNCHANGED;
	return CloseWindow();
}

AttackChange AttackDetector::CloseWindow()
{
	// A frame longer than a window makes one longer window: its rate is still the rate.
	const unsigned long long rate = m_nWindowPressure * 1000u / m_nWindowMs;
	const unsigned int pressure = rate > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned int>(rate);
	const bool bSparseSampling = m_nWindowSampling >= ATTACK_ENTER_SAMPLING;
	const unsigned int windowMs = m_nWindowMs;
	m_nWindowMs = 0;
	m_nWindowPressure = 0;
	m_nWindowSampling = 1;

	if (m_eState == ATTACK_CALM)
	{
		if (pressure < ATTACK_ENTER_RATE && !bSparseSampling)
			return ATTACK_UNCHANGED;
		m_eState = ATTACK_ON;
		m_nTriggerRate = pressure;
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
