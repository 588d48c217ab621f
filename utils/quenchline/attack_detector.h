// When a server is under attack: a decision made only from what the receive path and the
// kernel shield see, fed once per engine frame, with no clock or state of its own beyond
// its window.
//
// The pressure on the socket is the datagrams a second that come from no player: those that
// reached the engine, and those the socket dropped (the shield's drops and overflow alike,
// as the kernel counts both in the socket's drop counter). Players' own traffic never counts,
// so a full server is as calm as an empty one.
//
// It is measured over windows of ATTACK_WINDOW_MS. Attack mode starts at the end of the first
// window whose pressure reaches ATTACK_ENTER_RATE, or in which the shield samples empty
// datagrams 1 in ATTACK_ENTER_SAMPLING or fewer: so within two windows (half a second) of a
// flood's start, whatever it carries. It ends once ATTACK_CALM_MS of whole windows in a row
// stayed below ATTACK_EXIT_RATE with the shield below that sampling again: about five
// seconds after the flood stops.
//
// A normal server sees a few hundred such datagrams a second (queries, challenges, the
// master server's, new connections); a flood that outruns the server's receive is of
// hundreds of thousands. Both thresholds lie far from either, and apart from each other, so
// that a flood hovering at one threshold does not switch the mode on and off.
#ifndef QUENCHLINE_ATTACK_DETECTOR_H
#define QUENCHLINE_ATTACK_DETECTOR_H

const unsigned int ATTACK_WINDOW_MS = 250;
const unsigned int ATTACK_ENTER_RATE = 20000; // non-player datagrams a second
const unsigned int ATTACK_EXIT_RATE = 5000;   // non-player datagrams a second
// The shield's N at which it counts as a flood of empty datagrams on its own: the shield
// samples so sparsely only when they arrive at 16,000 a second or more (its N brings them to
// an eighth of its budget).
const unsigned int ATTACK_ENTER_SAMPLING = 256;
const unsigned int ATTACK_CALM_MS = 5000;

// What one frame saw since the previous one.
struct AttackSample
{
	unsigned int elapsedMs;          // since the previous sample
	unsigned int socketDrops;        // how far the socket's drop counter rose
	unsigned int emptySampling;      // the shield's N: 1 in N empty datagrams admitted (1 when off)
	unsigned int nonPlayerDatagrams; // datagrams from no connected player that reached the receive path
};

enum AttackState
{
	ATTACK_CALM, // no attack: the shield as without attack mode
	ATTACK_ON    // players' datagrams pass whole, the rest within a budget
};

enum AttackChange
{
	ATTACK_UNCHANGED,
	ATTACK_STARTED, // TriggerRate() tells the pressure that started it
	ATTACK_ENDED
};

class AttackDetector
{
public:
	constexpr AttackDetector()
		: m_eState(ATTACK_CALM), m_nTriggerRate(0), m_nTriggerReachedRate(0), m_nWindowMs(0), m_nWindowPressure(0),
		  m_nWindowReached(0), m_nWindowSampling(1), m_nCalmMs(0)
	{
	}

	AttackChange Feed(const AttackSample &sample);
	// Back to calm, with an empty window (switching attack mode off, or on afresh).
	void Reset();

	AttackState State() const { return m_eState; }
	// The pressure, in datagrams a second, of the window that started the current attack.
	unsigned int TriggerRate() const { return m_nTriggerRate; }
	// Of it, the datagrams a second that reached the receive path: without the socket's drops,
	// which hold the shield's of empty datagrams too, they are what the attack program's 1 in M
	// first meets.
	unsigned int TriggerReachedRate() const { return m_nTriggerReachedRate; }

private:
	AttackChange CloseWindow();

	AttackState m_eState;
	unsigned int m_nTriggerRate;
	unsigned int m_nTriggerReachedRate;
	unsigned int m_nWindowMs;
	// Kept in 64 bits: a window of a long frame under a heavy flood may pass 2^32.
	unsigned long long m_nWindowPressure;
	unsigned long long m_nWindowReached;
	unsigned int m_nWindowSampling; // the highest N of the window
	unsigned int m_nCalmMs;
};

#endif // QUENCHLINE_ATTACK_DETECTOR_H
