// The kernel shield: on Linux, a classic-BPF program (shield_program.h) on each UDP socket
// the engine receives on, which drops empty datagrams before they are queued and lets
// 1 in N through, N following the flood so that about SHIELD_BUDGET_PER_SECOND of them a
// second still reach the module to be counted, each as N. Any process may attach one to its
// own sockets; no root is needed. Windows has no such filter (kernel_shield_windows.cpp).
//
// Both modules carry this code, each its own copy with its own state: the socket's program is
// all they share, read back from the system (SO_GET_FILTER) rather than trusted.
// - A socket carries at most one shield program. The module that attached it owns it: only
//   the owner retunes it, and takes it off when it no longer wants it.
// - A module that finds the other's program borrows it: it weights its counts by the N it
//   reads, says nothing, and takes the shield over when the program is gone.
// - A program of anyone else is never replaced, and is reported once.
// - N is retuned at the end of each receive loop of the engine (which ends at the first
//   negative result, at least once a frame), and may rise once within a loop at a flood's
//   onset; each change is one new SO_ATTACH_FILTER, so the socket is never unfiltered
//   between two programs. It rises at once above the budget, falls back only well below it,
//   and reaches 1 a second or so after the flood ends. Attack mode switches the program at
//   once (SetAttackMode).
// - The program on a socket is read back when the module first meets the socket, by the
//   status, before the owner attaches a new one, when SHIELD_EARLY_ARRIVALS empty datagrams
//   reach the module within one receive loop, and at a settling or a loop's end once a
//   retune window has passed since it was last read: a program replaced or taken off, and a
//   socket number closed or given to a new socket, are found there. A reading costs a few
//   system calls: at every loop, or every settling (the engine receives on its sockets in
//   turn), it would cost a flooded server more than the datagrams the shield lets through.
//   A forgotten socket keeps what its drop counter rose by.
//
// - In attack mode, which only quenchline switches on, the owner's program on each IPv4
//   socket is the attack program (shield_program.h): it passes the players' datagrams whole
//   and admits every other datagram with payload 1 in M, M following that traffic as N
//   follows the empty datagrams, so that at most SHIELD_OTHER_BUDGET_PER_SECOND of them a
//   second reach the engine. It is rebuilt at the end of the first receive loop after the
//   players change. The players' section reads IPv4 addresses only: an IPv6 socket keeps the
//   plain program.
//
// The receive function's whole cost on the way: one comparison per call (IsSettledOn), for
// an empty datagram that reaches the module two increments and three tests (CountEmpty), and
// while quenchline keeps its player list, one increment and one test for a datagram from no
// player (CountOther).
#ifndef COMMON_KERNEL_SHIELD_H
#define COMMON_KERNEL_SHIELD_H

#include "player_endpoint.h"

// Empty datagrams a second that the owner lets reach the module on each socket, at most.
const unsigned int SHIELD_BUDGET_PER_SECOND = 1000;
// Empty datagrams within one receive loop that tell a flood's onset: the owner looks at their
// rate at once (within the loop) and again at the loop's end, so that N rises before the
// next frame's datagrams are queued. A calm server's never come so many at a time: 16 in one
// loop are 16,000 a second at a frame a millisecond, 1,000 at 66 frames a second.
const unsigned int SHIELD_EARLY_ARRIVALS = 16;
// Datagrams with payload from no player a second that the owner lets reach the engine on each
// socket in attack mode, at most: many times a normal server's queries, challenges and new
// connections, and a small part of what its receive loop can take.
const unsigned int SHIELD_OTHER_BUDGET_PER_SECOND = 2000;
// Sockets a module keeps track of at most.
const int SHIELD_SOCKETS = 64;

// Where a module's text goes: a whole text, printed as it is.
typedef void (*ShieldPrintFn)(const char *pText);

// What a module's shield knows of a socket.
enum ShieldSocketState
{
	// A UDP datagram socket without any filter; the module does not want the shield on it.
	SHIELD_SOCKET_UNFILTERED,
	// Carries the shield program this module attached: it retunes it.
	SHIELD_SOCKET_OWNED,
	// Carries the shield program the other module attached, or one this module could not
	// take off: counts are weighted by its N.
	SHIELD_SOCKET_BORROWED,
	// Carries another party's filter, or one the system does not show: left alone.
	SHIELD_SOCKET_FOREIGN,
	// Without a filter, but the system refused ours (a lock, an old kernel): left alone.
	SHIELD_SOCKET_REFUSED,
	// Not a UDP datagram socket over IPv4 or IPv6: never filtered.
	SHIELD_SOCKET_NOT_UDP
};

// Whether the kernel draws the random numbers the program samples with (SKF_AD_RANDOM, Linux
// 3.14), tried once, before the module first attaches the shield.
enum ShieldKernelSampling
{
	SHIELD_SAMPLING_UNTRIED,
	SHIELD_SAMPLING_WORKS,
	// The program would drop every empty datagram: the shield stays off.
	SHIELD_SAMPLING_MISSING
};

struct ShieldSocket
{
	int nSocket;
	// The socket's inode: a number given to a new socket is told apart by it.
	unsigned long long nIdentity;
	ShieldSocketState eState;
	// N of the shield program on it; 1 without one.
	unsigned int nSample;
	// The drop counter when the shield program was first seen on it, and its rise since as
	// last read.
	unsigned int nDropsAtStart;
	unsigned int nDropsRise;
	// The owner's measure: empty datagrams that reached the module since nWindowStart (us).
	unsigned int nAdmitted;
	unsigned int nWindowStart;
	// When the program was last read back (us): a settling or a receive loop's end reads it
	// again once a window has passed since.
	unsigned int nReadBackAt;
	// The current receive loop: the empty datagrams that reached the module in it (all of a
	// loop count alike, LoopWeight), and when the loop before it ended (us).
	unsigned int nLoopArrivals;
	unsigned int nLoopStart;
	// Not 0 while the datagrams queued under the program before are read (the rest of a loop
	// in which N rose; the loop after a program changed outside a loop's end, or at the end of
	// a loop ended with datagrams queued): the N they passed under and count as, kept out of
	// the new program's measure until the loop ends.
	unsigned int nLoopWeight;
	// An IPv4 socket: the only kind that takes the attack program.
	bool bIPv4;
	// M of the attack program on it; 0 while it carries the plain program.
	unsigned int nOtherSample;
	// The attack program's players: how many, and the generation of the list they came from.
	int nPlayers;
	unsigned int nPlayersGeneration;
	// The owner's measure in attack mode: datagrams with payload from no player that reached
	// the module since nWindowStart.
	unsigned int nOtherAdmitted;
	// The drop counter as TakeDropRise last read it.
	unsigned int nDropsTaken;
};

class CKernelShield
{
public:
	// pModuleName heads every warning; pFallback says what becomes of empty datagrams on a
	// socket left without the shield ("filtered in the plugin").
	constexpr CKernelShield(
		const char *pModuleName, const char *pFallback, ShieldPrintFn pfnWarning, ShieldPrintFn pfnMessage)
		: m_pModuleName(pModuleName), m_pFallback(pFallback), m_pfnWarning(pfnWarning), m_pfnMessage(pfnMessage),
		  m_Sockets(), m_nSockets(0), m_nSettledSocket(-1), m_pSettled(nullptr), m_nDropsForgotten(0),
		  m_bToldTableFull(false), m_bToldNoReadBack(false), m_pConfirmItem(nullptr), m_nConfirmFirstSocket(-1),
		  m_eSampling(SHIELD_SAMPLING_UNTRIED), m_bWanted(false), m_bAttack(false), m_nOtherStart(1), m_Players(),
		  m_nPlayers(0), m_nPlayersGeneration(0)
	{
	}

	// The receive function's test: false when socket s must be settled first.
	bool IsSettledOn(int s) const { return s == m_nSettledSocket; }
	// Brings the shield on s in line with bWanted: attaches it to a new UDP socket that has
	// no filter, takes the module's own off when not wanted, borrows the other module's.
	void Settle(int s, bool bWanted);
	// For each empty datagram that reached the module on the settled socket: what it counts
	// as (N, or 1 without a shield program). The loop's SHIELD_EARLY_ARRIVALS-th first reads
	// the program back and may raise N.
	unsigned int CountEmpty()
	{
		if (m_pSettled == nullptr)
			return 1;
		if (++m_pSettled->nLoopArrivals == SHIELD_EARLY_ARRIVALS)
		{
			ManyInOneLoop();
			if (m_pSettled == nullptr)
				return 1;
		}
		// Queued under the program before: not the measure of the one on now.
		if (m_pSettled->nLoopWeight == 0)
			++m_pSettled->nAdmitted;
		return LoopWeight(*m_pSettled);
	}
	// For a negative result on the settled socket: the engine's receive loop ends. The owner
	// may retune; a pending confirmation is printed once every socket has come round.
	// bDrained: nothing waits on the socket; false where the module ends the loop itself with
	// datagrams still queued, which a new program then did not meet.
	void EndReceiveLoop(int s, bool bDrained);

	// The setting changed: every socket is settled afresh at its next receive. pConfirmItem,
	// when not null, is the item whose name heads the confirmation once the shield settles.
	void SettingChanged(const char *pConfirmItem);
	// Takes the module's own programs off and forgets every socket (a lock that keeps one on
	// is warned of); the next receive settles afresh.
	void Release();
	// Whether the module keeps track of any socket.
	bool TracksSockets() const { return m_nSockets != 0; }

	// The status lines, read back from the system first: printed while bCanAct (the module
	// wants the shield and can use it) or while a shield program or a lock is on a socket.
	void PrintStatus(bool bCanAct);

	// N of the shield program on s as the system shows it; 0 without one.
	static unsigned int SampleOn(int s);

	// Attack mode on or off: each owned socket takes the program it calls for at once.
	// nOtherOffered, the datagrams a second from no player that reached the receive path as it
	// started, chooses the first M.
	void SetAttackMode(bool bOn, unsigned int nOtherOffered);
	// The players the attack program passes; taken (copied) only when generation differs from
	// the one held.
	void SetPlayers(const PlayerEndpoint *pPlayers, int count, unsigned int generation);
	// For each datagram with payload from no player that reached the module on the settled
	// socket: M's measure.
	void CountOther()
	{
		// Queued under the program before: not the measure of the one on now.
		if (m_pSettled != nullptr && m_pSettled->nLoopWeight == 0)
			++m_pSettled->nOtherAdmitted;
	}
	// How far the drop counters of the sockets carrying a shield program rose since the last
	// call (a socket newly tracked counts from when it was first seen).
	unsigned int TakeDropRise();
	// The highest N of the sockets carrying a shield program; 1 without any.
	unsigned int HighestSample() const;
	// One status line for each socket carrying a shield program: what attack mode does on it.
	void PrintAttackStatus();

private:
	// What each empty datagram of the entry's current loop counts as: a raise within the loop
	// keeps the N before it as nLoopWeight, so the whole loop counts alike.
	static unsigned int LoopWeight(const ShieldSocket &entry)
	{
		return entry.nLoopWeight != 0 ? entry.nLoopWeight : entry.nSample;
	}
	void FinishReceiveLoop(int s, bool bDrained);
	ShieldSocket *Find(int s);
	ShieldSocket *Remember(int s);
	void Forget(ShieldSocket *pEntry);
	// Attaches the plain program for nSample to the entry's socket, or with nOtherSample (not
	// 0) the attack program for the players held; false (with errno) when refused.
	bool Attach(ShieldSocket *pEntry, unsigned int nSample, unsigned int nOtherSample);
	// M that the entry's socket calls for: 0 for the plain program.
	unsigned int WantedOtherSample(const ShieldSocket &entry) const;
	void Detach(ShieldSocket *pEntry);
	// Reads the settled socket's program back; forgets the socket (false, and nothing is
	// settled) when it is no longer what the entry says.
	bool ReadBack();
	// Whether the entry still stands for what is on its socket; updates N and the drop rise.
	bool Refresh(ShieldSocket *pEntry);
	// At a receive loop's end (now, us): the owner's N and M follow the window's measure and
	// the loop's.
	void Retune(ShieldSocket *pEntry, unsigned int now);
	// SHIELD_EARLY_ARRIVALS empty datagrams reached the module within one receive loop: the
	// program is read back, and the owner raises N at once, within the loop, if they came
	// faster than the budget since the loop before ended.
	void ManyInOneLoop();
	void TakeProgramFound(ShieldSocket *pEntry, bool bWanted);
	// Whether the kernel samples as the program needs; the first call tries it, and says so
	// once where it does not.
	bool KernelSamples();
	void Print(ShieldPrintFn pfn, const char *pFormat, ...);

	const char *const m_pModuleName;
	const char *const m_pFallback;
	const ShieldPrintFn m_pfnWarning;
	const ShieldPrintFn m_pfnMessage;
	// The first m_nSockets entries are in use, in no order: a forgotten one takes the last.
	ShieldSocket m_Sockets[SHIELD_SOCKETS];
	int m_nSockets;
	int m_nSettledSocket;
	ShieldSocket *m_pSettled;
	unsigned int m_nDropsForgotten;
	bool m_bToldTableFull;
	bool m_bToldNoReadBack;
	// While a confirmation waits: the item's name, and the first socket whose loop ended.
	const char *m_pConfirmItem;
	int m_nConfirmFirstSocket;
	ShieldKernelSampling m_eSampling;
	// Whether the module wanted the shield when it settled the socket at hand.
	bool m_bWanted;
	bool m_bAttack;
	// M of a socket's first attack program.
	unsigned int m_nOtherStart;
	PlayerEndpoint m_Players[MAX_PLAYER_SLOTS];
	int m_nPlayers;
	unsigned int m_nPlayersGeneration;
};

#endif // COMMON_KERNEL_SHIELD_H
