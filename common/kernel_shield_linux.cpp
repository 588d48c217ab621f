#include <errno.h>
#include <linux/filter.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>

#include "file_status_linux.h"
#include "kernel_shield.h"
#include "module_clock.h"
#include "shield_probe.h"
#include "shield_program.h"

namespace
{
// The owner measures what reaches the module over windows of this many microseconds; one
// ends early once it holds a window's budget, so that a flood's onset is answered at once.
// A program is read back once a window at most.
const unsigned int RETUNE_WINDOW_US = 250000;
const unsigned int WINDOW_BUDGET = SHIELD_BUDGET_PER_SECOND / 4;
const unsigned int OTHER_WINDOW_BUDGET = SHIELD_OTHER_BUDGET_PER_SECOND / 4;

// 0 for a number that names no open file.
unsigned long long IdentityOf(int s)
{
	FileStatus info;
	if (ReadFileStatus(s, &info) != 0)
		return 0;
	return static_cast<unsigned long long>(info.st_ino);
}

int ReadIntOption(int s, int option)
{
	int value = -1;
	socklen_t size = sizeof(value);
	if (getsockopt(s, SOL_SOCKET, option, &value, &size) != 0)
		return -1;
	return value;
}

// A raw socket of protocol UDP shows the IP header at offset 0, where the program's offset 4
// would be the identification field: only datagram sockets take it. *pbIPv4 tells the family.
bool IsUdpDatagramSocket(int s, bool *pbIPv4)
{
	if (ReadIntOption(s, SO_TYPE) != SOCK_DGRAM || ReadIntOption(s, SO_PROTOCOL) != IPPROTO_UDP)
		return false;
	const int domain = ReadIntOption(s, SO_DOMAIN);
	*pbIPv4 = domain == AF_INET;
	return domain == AF_INET || domain == AF_INET6;
}

enum ProgramFound
{
	PROGRAM_NONE,
	PROGRAM_SHIELD,
	// Another party's classic program, or an eBPF one, which the system does not show.
	PROGRAM_FOREIGN,
	// The kernel cannot show a socket's filter (SO_GET_FILTER came with Linux 3.8).
	PROGRAM_UNREADABLE,
	// The number names no socket any more.
	PROGRAM_NO_SOCKET
};

ProgramFound ReadProgram(int s, ShieldProgramShape *pShape)
{
	// One instruction more than the longest shield program: a longer program does not fit and
	// is refused (EINVAL). The kernel writes only the instructions it reports: the rest starts
	// zeroed.
	struct sock_filter program[SHIELD_MAX_PROGRAM_LENGTH + 1];
	memset(program, 0, sizeof(program));
	// Counted in instructions, not bytes.
	socklen_t length = SHIELD_MAX_PROGRAM_LENGTH + 1;
	pShape->nSample = 1;
	pShape->nOtherSample = 0;
	pShape->nPlayers = 0;
	if (getsockopt(s, SOL_SOCKET, SO_GET_FILTER, program, &length) != 0)
	{
		if (errno == EBADF || errno == ENOTSOCK)
			return PROGRAM_NO_SOCKET;
		return errno == ENOPROTOOPT ? PROGRAM_UNREADABLE : PROGRAM_FOREIGN;
	}
	if (length == 0)
		return PROGRAM_NONE;
	ShieldProgramShape shape;
	if (!ReadShieldProgram(program, static_cast<int>(length), &shape))
		return PROGRAM_FOREIGN;
	*pShape = shape;
	return PROGRAM_SHIELD;
}

// Asked with no room, the system tells only the length of the socket's program: the cheap
// test, each loop, for a borrowed program gone.
bool HasFilter(int s)
{
	socklen_t length = 0;
	return getsockopt(s, SOL_SOCKET, SO_GET_FILTER, nullptr, &length) != 0 || length != 0;
}

// 0 where the kernel keeps no such counter for a process to read (SO_MEMINFO came with 4.6).
unsigned int SocketDrops(int s)
{
	unsigned int info[SK_MEMINFO_VARS];
	memset(info, 0, sizeof(info));
	socklen_t size = sizeof(info);
	if (getsockopt(s, SOL_SOCKET, SO_MEMINFO, info, &size) != 0 || size <= SK_MEMINFO_DROPS * sizeof(info[0]))
		return 0;
	return info[SK_MEMINFO_DROPS];
}

bool IsLocked(int s)
{
	return ReadIntOption(s, SO_LOCK_FILTER) == 1;
}

bool CarriesShield(ShieldSocketState eState)
{
	return eState == SHIELD_SOCKET_OWNED || eState == SHIELD_SOCKET_BORROWED;
}

// The smallest sample (N or M) that brings an offered rate (datagrams a second) to an eighth
// of the budget: each datagram let through costs the server a whole receive, and the room
// up to the budget takes a flood that grows eightfold before a window ends.
unsigned int SampleFor(unsigned long long offered, unsigned int budget)
{
	unsigned int sample = 1;
	while (sample < SHIELD_MAX_SAMPLE && offered > static_cast<unsigned long long>(sample) * budget / 8)
		sample *= 2;
	return sample;
}

// Datagrams a second of count in elapsed microseconds.
unsigned long long PerSecond(unsigned long long count, unsigned int elapsed)
{
	return count * 1000000 / (elapsed != 0 ? elapsed : 1);
}

// The sample that follows a window's measure: admitted datagrams in elapsed us at current.
// At 1 it stays up to the budget: a calm server's are all counted. Above 1 it stays between
// a 32nd and a quarter of the budget, so that a flood at a steady rate does not make it
// swing; a change lands at an eighth.
unsigned int FollowedSample(
	unsigned long long admitted, unsigned int elapsed, unsigned int current, unsigned int budget)
{
	const unsigned long long perSecond = PerSecond(admitted, elapsed);
	if (current == 1 ? perSecond <= budget : perSecond <= budget / 4 && perSecond >= budget / 32)
		return current;
	if (admitted != 0)
		return SampleFor(perSecond * current, budget);
	// None at N above 1: the flood ended, or came sparser than 1 in N. Taken as an eighth of
	// one, N comes down about 256-fold a window: below the attack detector's mark a window
	// after most floods' end, at 1 a window or two later, and never to 1 at once, which
	// handed a flood that had merely thinned the whole socket for a window.
	return SampleFor(PerSecond(current, elapsed) / 8, budget);
}
// N for a loop's rate of empty datagrams (a second): never lower than current, and at 1 only
// above the budget, which a calm server's are all counted under.
unsigned int RaisedSample(unsigned long long perSecond, unsigned int current)
{
	if (current == 1 && perSecond <= SHIELD_BUDGET_PER_SECOND)
		return current;
	const unsigned int sample = SampleFor(perSecond, SHIELD_BUDGET_PER_SECOND);
	return sample > current ? sample : current;
}
} // namespace

unsigned int CKernelShield::SampleOn(int s)
{
	ShieldProgramShape shape;
	return ReadProgram(s, &shape) == PROGRAM_SHIELD ? shape.nSample : 0;
}

void CKernelShield::Print(ShieldPrintFn pfn, const char *pFormat, ...)
{
	char text[512];
	va_list arguments;
	va_start(arguments, pFormat);
	vsnprintf(text, sizeof(text), pFormat, arguments);
	va_end(arguments);
	pfn(text);
}

ShieldSocket *CKernelShield::Find(int s)
{
	for (int i = 0; i < m_nSockets; ++i)
	{
		if (m_Sockets[i].nSocket == s)
			return &m_Sockets[i];
	}
	return nullptr;
}

void CKernelShield::Forget(ShieldSocket *pEntry)
{
	m_nDropsForgotten += pEntry->nDropsRise;
	*pEntry = m_Sockets[--m_nSockets];
	m_nSettledSocket = -1;
	m_pSettled = nullptr;
}

unsigned int CKernelShield::WantedOtherSample(const ShieldSocket &entry) const
{
	if (!m_bAttack || !entry.bIPv4)
		return 0;
	return entry.nOtherSample != 0 ? entry.nOtherSample : m_nOtherStart;
}

bool CKernelShield::Attach(ShieldSocket *pEntry, unsigned int nSample, unsigned int nOtherSample)
{
	struct sock_filter program[SHIELD_MAX_PROGRAM_LENGTH];
	int length = SHIELD_PROGRAM_LENGTH;
	if (nOtherSample == 0)
		BuildShieldProgram(nSample, program);
	else
		length = BuildAttackProgram(nSample, nOtherSample, m_Players, m_nPlayers, program);
	struct sock_fprog attached;
	// The players always fit: the program of a full server is well within the system's limit.
	attached.len = static_cast<unsigned short>(length);
	attached.filter = program;
	// Replaces a program already there in one step.
	if (setsockopt(pEntry->nSocket, SOL_SOCKET, SO_ATTACH_FILTER, &attached, sizeof(attached)) != 0)
		return false;
	pEntry->nSample = nSample;
	pEntry->nOtherSample = nOtherSample;
	pEntry->nPlayers = nOtherSample != 0 ? m_nPlayers : 0;
	pEntry->nPlayersGeneration = m_nPlayersGeneration;
	pEntry->nAdmitted = 0;
	pEntry->nOtherAdmitted = 0;
	pEntry->nWindowStart = ModuleClockMicroseconds();
	// What is on the socket now is known.
	pEntry->nReadBackAt = pEntry->nWindowStart;
	return true;
}

void CKernelShield::Detach(ShieldSocket *pEntry)
{
	// The system reads no value, but wants room for one.
	const int unused = 0;
	if (setsockopt(pEntry->nSocket, SOL_SOCKET, SO_DETACH_FILTER, &unused, sizeof(unused)) == 0)
	{
		pEntry->eState = SHIELD_SOCKET_UNFILTERED;
		pEntry->nSample = 1;
		pEntry->nOtherSample = 0;
		return;
	}
	Print(m_pfnWarning, "%s: cannot take the kernel filter off socket %d (%s)\n", m_pModuleName, pEntry->nSocket,
		strerror(errno));
	// Still on: it keeps dropping, so counts keep its weight, and the status shows the lock.
	pEntry->eState = SHIELD_SOCKET_BORROWED;
}

void CKernelShield::TakeProgramFound(ShieldSocket *pEntry, bool bWanted)
{
	pEntry->nReadBackAt = ModuleClockMicroseconds();
	ShieldProgramShape shape;
	const ProgramFound found = ReadProgram(pEntry->nSocket, &shape);
	pEntry->nSample = 1;
	pEntry->nOtherSample = 0;
	switch (found)
	{
	case PROGRAM_SHIELD:
		// The other module's, or one an earlier load left: a filter outlives its code.
		pEntry->eState = SHIELD_SOCKET_BORROWED;
		pEntry->nSample = shape.nSample;
		pEntry->nOtherSample = shape.nOtherSample;
		pEntry->nPlayers = shape.nPlayers;
		pEntry->nDropsAtStart = SocketDrops(pEntry->nSocket);
		pEntry->nDropsTaken = pEntry->nDropsAtStart;
		return;
	case PROGRAM_FOREIGN:
		if (bWanted)
			Print(m_pfnWarning,
				"%s: socket %d carries a filter that is not ours; it is left alone and empty datagrams on it are %s\n",
				m_pModuleName, pEntry->nSocket, m_pFallback);
		pEntry->eState = SHIELD_SOCKET_FOREIGN;
		return;
	case PROGRAM_UNREADABLE:
		if (bWanted && !m_bToldNoReadBack)
			Print(m_pfnWarning,
				"%s: this kernel cannot show a socket's filter (SO_GET_FILTER, Linux 3.8); the kernel filter stays "
				"off and empty datagrams are %s\n",
				m_pModuleName, m_pFallback);
		m_bToldNoReadBack = m_bToldNoReadBack || bWanted;
		pEntry->eState = SHIELD_SOCKET_REFUSED;
		return;
	case PROGRAM_NONE:
	case PROGRAM_NO_SOCKET:
		break;
	}
	pEntry->eState = SHIELD_SOCKET_UNFILTERED;
}

ShieldSocket *CKernelShield::Remember(int s)
{
	if (m_nSockets == SHIELD_SOCKETS)
		return nullptr;
	ShieldSocket &entry = m_Sockets[m_nSockets++];
	memset(&entry, 0, sizeof(entry));
	entry.nSocket = s;
	entry.nIdentity = IdentityOf(s);
	entry.nSample = 1;
	entry.nLoopStart = ModuleClockMicroseconds();
	entry.nReadBackAt = entry.nLoopStart;
	if (!IsUdpDatagramSocket(s, &entry.bIPv4))
		entry.eState = SHIELD_SOCKET_NOT_UDP;
	return &entry;
}

void CKernelShield::Settle(int s, bool bWanted)
{
	ShieldSocket *pEntry = Find(s);
	// The engine receives on its sockets in turn, settling each again every frame: one read
	// a window, as at a loop's end.
	if (pEntry != nullptr && ModuleClockMicroseconds() - pEntry->nReadBackAt >= RETUNE_WINDOW_US && !Refresh(pEntry))
	{
		Forget(pEntry);
		pEntry = nullptr;
	}
	if (pEntry == nullptr)
	{
		pEntry = Remember(s);
		if (pEntry == nullptr)
		{
			if (bWanted && !m_bToldTableFull)
				Print(m_pfnWarning,
					"%s: the kernel filter keeps track of %d sockets at most; empty datagrams on any other are %s\n",
					m_pModuleName, SHIELD_SOCKETS, m_pFallback);
			m_bToldTableFull = m_bToldTableFull || bWanted;
			m_nSettledSocket = s;
			m_pSettled = nullptr;
			return;
		}
		if (pEntry->eState != SHIELD_SOCKET_NOT_UDP)
			TakeProgramFound(pEntry, bWanted);
	}
	if (bWanted && pEntry->eState == SHIELD_SOCKET_UNFILTERED && !KernelSamples())
		pEntry->eState = SHIELD_SOCKET_REFUSED;
	if (bWanted && pEntry->eState == SHIELD_SOCKET_UNFILTERED)
	{
		// In attack mode too the first program is the plain one: the attack program follows at
		// the end of the socket's first receive loop, as every change of it does.
		if (Attach(pEntry, 1, 0))
		{
			pEntry->eState = SHIELD_SOCKET_OWNED;
			pEntry->nDropsAtStart = SocketDrops(s);
			pEntry->nDropsTaken = pEntry->nDropsAtStart;
			pEntry->nDropsRise = 0;
		}
		else
		{
			Print(m_pfnWarning, "%s: cannot attach the kernel filter to socket %d (%s); empty datagrams on it are %s\n",
				m_pModuleName, s, strerror(errno), m_pFallback);
			pEntry->eState = SHIELD_SOCKET_REFUSED;
		}
	}
	else if (!bWanted)
	{
		// Switched off, the module's programs come off every socket at once, not socket by socket.
		for (int i = 0; i < m_nSockets; ++i)
		{
			if (m_Sockets[i].eState == SHIELD_SOCKET_OWNED && Refresh(&m_Sockets[i]))
				Detach(&m_Sockets[i]);
		}
	}
	m_bWanted = bWanted;
	m_nSettledSocket = s;
	m_pSettled = pEntry;
}

bool CKernelShield::KernelSamples()
{
	if (m_eSampling == SHIELD_SAMPLING_UNTRIED)
	{
		struct sock_filter program[SHIELD_PROGRAM_LENGTH];
		BuildShieldProgram(1, program);
		// Where loopback cannot tell, the shield goes on as before.
		const bool bMissing = ProbeEmptyDatagram(program, SHIELD_PROGRAM_LENGTH) == SHIELD_PROBE_DROPS;
		m_eSampling = bMissing ? SHIELD_SAMPLING_MISSING : SHIELD_SAMPLING_WORKS;
		if (bMissing)
			Print(m_pfnWarning,
				"%s: this kernel draws no random numbers in a socket filter (SKF_AD_RANDOM, Linux 3.14); the "
				"kernel filter stays off and empty datagrams are %s\n",
				m_pModuleName, m_pFallback);
	}
	return m_eSampling == SHIELD_SAMPLING_WORKS;
}

bool CKernelShield::Refresh(ShieldSocket *pEntry)
{
	pEntry->nReadBackAt = ModuleClockMicroseconds();
	if (pEntry->eState == SHIELD_SOCKET_NOT_UDP)
		return IdentityOf(pEntry->nSocket) == pEntry->nIdentity;
	ShieldProgramShape shape;
	const ProgramFound found = ReadProgram(pEntry->nSocket, &shape);
	if (found == PROGRAM_NO_SOCKET || IdentityOf(pEntry->nSocket) != pEntry->nIdentity)
		return false;
	if (CarriesShield(pEntry->eState))
		pEntry->nDropsRise = SocketDrops(pEntry->nSocket) - pEntry->nDropsAtStart;
	switch (pEntry->eState)
	{
	case SHIELD_SOCKET_OWNED:
		return found == PROGRAM_SHIELD && shape.nSample == pEntry->nSample &&
			shape.nOtherSample == pEntry->nOtherSample && shape.nPlayers == pEntry->nPlayers;
	case SHIELD_SOCKET_BORROWED:
		pEntry->nSample = shape.nSample;
		pEntry->nOtherSample = shape.nOtherSample;
		pEntry->nPlayers = shape.nPlayers;
		return found == PROGRAM_SHIELD;
	case SHIELD_SOCKET_FOREIGN:
		return found == PROGRAM_FOREIGN;
	case SHIELD_SOCKET_UNFILTERED:
	case SHIELD_SOCKET_REFUSED:
		// The other module's program came since: looked at afresh, it is borrowed.
		return found == PROGRAM_NONE || found == PROGRAM_UNREADABLE;
	case SHIELD_SOCKET_NOT_UDP:
		break;
	}
	return true;
}

bool CKernelShield::ReadBack()
{
	if (Refresh(m_pSettled))
		return true;
	Forget(m_pSettled);
	return false;
}

void CKernelShield::Retune(ShieldSocket *pEntry, unsigned int now)
{
	const unsigned int elapsed = now - pEntry->nWindowStart;
	unsigned int sample = pEntry->nSample;
	unsigned int otherSample = WantedOtherSample(*pEntry);
	// M's measure ends a window early only where an attack program is on to follow it.
	if (elapsed >= RETUNE_WINDOW_US || pEntry->nAdmitted >= WINDOW_BUDGET ||
		(pEntry->nOtherSample != 0 && pEntry->nOtherAdmitted >= OTHER_WINDOW_BUDGET))
	{
		sample = FollowedSample(pEntry->nAdmitted, elapsed, sample, SHIELD_BUDGET_PER_SECOND);
		// M follows only what reached the module under an attack program already on.
		if (otherSample != 0 && pEntry->nOtherSample != 0)
			otherSample = FollowedSample(pEntry->nOtherAdmitted, elapsed, otherSample, SHIELD_OTHER_BUDGET_PER_SECOND);
		pEntry->nAdmitted = 0;
		pEntry->nOtherAdmitted = 0;
		pEntry->nWindowStart = now;
	}
	// A loop that brought many: what they stand for since the loop before ended is the
	// flood's rate, and N rises to it at once, before the next frame's datagrams are queued,
	// rather than a window later.
	if (pEntry->nLoopArrivals >= SHIELD_EARLY_ARRIVALS)
		sample = RaisedSample(PerSecond(static_cast<unsigned long long>(pEntry->nLoopArrivals) * LoopWeight(*pEntry),
								  now - pEntry->nLoopStart),
			sample);
	const bool bPlayersChanged = otherSample != 0 && pEntry->nPlayersGeneration != m_nPlayersGeneration;
	if (sample == pEntry->nSample && otherSample == pEntry->nOtherSample && !bPlayersChanged)
		return;
	// Never over a program that is no longer ours.
	if (!ReadBack())
		return;
	if (!Attach(pEntry, sample, otherSample))
	{
		// Someone locked the filter meanwhile: it stays as it is, and the status says so.
		pEntry->eState = SHIELD_SOCKET_BORROWED;
	}
}

void CKernelShield::ManyInOneLoop()
{
	if (!ReadBack())
		return;
	ShieldSocket *pEntry = m_pSettled;
	if (pEntry->eState != SHIELD_SOCKET_OWNED || pEntry->nLoopWeight != 0)
		return;
	// The loop's datagrams came since the loop before ended, and they stand for at least
	// this rate.
	const unsigned long long perSecond =
		PerSecond(static_cast<unsigned long long>(pEntry->nLoopArrivals) * pEntry->nSample,
			ModuleClockMicroseconds() - pEntry->nLoopStart);
	const unsigned int sample = RaisedSample(perSecond, pEntry->nSample);
	if (sample == pEntry->nSample)
		return;
	const unsigned int weight = pEntry->nSample;
	if (!Attach(pEntry, sample, pEntry->nOtherSample))
	{
		pEntry->eState = SHIELD_SOCKET_BORROWED;
		return;
	}
	pEntry->nLoopWeight = weight;
}

void CKernelShield::EndReceiveLoop(int s, bool bDrained)
{
	// The engine reads the error of the negative result it is about to get.
	const int savedErrno = errno;
	FinishReceiveLoop(s, bDrained);
	errno = savedErrno;
}

void CKernelShield::FinishReceiveLoop(int s, bool bDrained)
{
	if (m_pSettled != nullptr)
	{
		ShieldSocket *pEntry = m_pSettled;
		const unsigned int now = ModuleClockMicroseconds();
		const unsigned int sampleBefore = pEntry->nSample;
		const unsigned int otherBefore = pEntry->nOtherSample;
		if (pEntry->eState == SHIELD_SOCKET_OWNED)
			Retune(pEntry, now);
		// Retuning may have found the socket gone, and forgotten it.
		if (m_pSettled != nullptr)
		{
			pEntry->nLoopArrivals = 0;
			pEntry->nLoopStart = now;
			// A loop ended with datagrams still queued after a new program came (at this end,
			// or before this loop, which then read only what was queued under the one before):
			// the next loop reads first what passed under the program before. A large receive
			// buffer holds several loops of it.
			const unsigned int queuedWeight = pEntry->nLoopWeight != 0 ? pEntry->nLoopWeight : sampleBefore;
			const bool bNewProgram = pEntry->nSample != sampleBefore || pEntry->nOtherSample != otherBefore;
			pEntry->nLoopWeight = !bDrained && (bNewProgram || pEntry->nLoopWeight != 0) ? queuedWeight : 0;
			// A program gone or replaced, or a number given to a new socket, is found whether
			// empty datagrams come or not: the next receive then settles the socket afresh.
			// A module that wants the shield takes a borrowed one over at once when it is gone.
			if (now - pEntry->nReadBackAt >= RETUNE_WINDOW_US ||
				(m_bWanted && pEntry->eState == SHIELD_SOCKET_BORROWED && !HasFilter(pEntry->nSocket)))
				static_cast<void>(ReadBack());
		}
	}
	if (m_pConfirmItem == nullptr)
		return;
	if (m_nConfirmFirstSocket == -1)
	{
		m_nConfirmFirstSocket = s;
		return;
	}
	if (s != m_nConfirmFirstSocket)
		return;
	int carrying = 0;
	for (int i = 0; i < m_nSockets; ++i)
		carrying += CarriesShield(m_Sockets[i].eState) ? 1 : 0;
	Print(m_pfnMessage, "%s: the kernel filter is on %d sockets.\n", m_pConfirmItem, carrying);
	m_pConfirmItem = nullptr;
}

void CKernelShield::SettingChanged(const char *pConfirmItem)
{
	// What keeps a socket from the shield is looked at, and told, afresh: it may have gone.
	for (int i = 0; i < m_nSockets;)
	{
		if (CarriesShield(m_Sockets[i].eState))
			++i;
		else
			m_Sockets[i] = m_Sockets[--m_nSockets];
	}
	m_bToldTableFull = false;
	m_nSettledSocket = -1;
	m_pSettled = nullptr;
	m_pConfirmItem = pConfirmItem;
	m_nConfirmFirstSocket = -1;
}

void CKernelShield::Release()
{
	for (int i = 0; i < m_nSockets; ++i)
	{
		ShieldSocket &entry = m_Sockets[i];
		// A socket number may have been reused, or the program replaced, since it went on.
		if (entry.eState == SHIELD_SOCKET_OWNED && Refresh(&entry))
			Detach(&entry);
	}
	m_nSockets = 0;
	m_nDropsForgotten = 0;
	m_nSettledSocket = -1;
	m_pSettled = nullptr;
	m_bToldTableFull = false;
	m_pConfirmItem = nullptr;
}

void CKernelShield::SetAttackMode(bool bOn, unsigned int nOtherOffered)
{
	m_bAttack = bOn;
	m_nOtherStart = SampleFor(nOtherOffered, SHIELD_OTHER_BUDGET_PER_SECOND);
	// The program changes at once, not at the next loop's end: once attack mode is said to be
	// on (or off), it is.
	for (int i = 0; i < m_nSockets;)
	{
		ShieldSocket &entry = m_Sockets[i];
		const unsigned int otherSample = WantedOtherSample(entry);
		if (entry.eState != SHIELD_SOCKET_OWNED || otherSample == entry.nOtherSample)
		{
			++i;
			continue;
		}
		if (!Refresh(&entry))
		{
			Forget(&entry);
			continue;
		}
		const unsigned int sample = entry.nSample;
		if (Attach(&entry, sample, otherSample))
			entry.nLoopWeight = sample; // what is queued passed under the program before
		else
			entry.eState = SHIELD_SOCKET_BORROWED;
		++i;
	}
}

void CKernelShield::SetPlayers(const PlayerEndpoint *pPlayers, int count, unsigned int generation)
{
	if (generation == m_nPlayersGeneration)
		return;
	if (count > MAX_PLAYER_SLOTS)
		count = MAX_PLAYER_SLOTS;
	for (int i = 0; i < count; ++i)
		m_Players[i] = pPlayers[i];
	m_nPlayers = count;
	m_nPlayersGeneration = generation;
}

unsigned int CKernelShield::TakeDropRise()
{
	unsigned int rise = 0;
	for (int i = 0; i < m_nSockets; ++i)
	{
		ShieldSocket &entry = m_Sockets[i];
		if (!CarriesShield(entry.eState))
			continue;
		const unsigned int drops = SocketDrops(entry.nSocket);
		rise += drops - entry.nDropsTaken;
		entry.nDropsTaken = drops;
	}
	return rise;
}

unsigned int CKernelShield::HighestSample() const
{
	unsigned int highest = 1;
	for (int i = 0; i < m_nSockets; ++i)
	{
		if (CarriesShield(m_Sockets[i].eState) && m_Sockets[i].nSample > highest)
			highest = m_Sockets[i].nSample;
	}
	return highest;
}

void CKernelShield::PrintAttackStatus()
{
	for (int i = 0; i < m_nSockets; ++i)
	{
		const ShieldSocket &entry = m_Sockets[i];
		if (!CarriesShield(entry.eState))
			continue;
		if (entry.nOtherSample != 0)
			Print(m_pfnMessage,
				"Socket %d: the kernel filter passes whole the datagrams of %d players, and 1 in %u of the other "
				"datagrams.\n",
				entry.nSocket, entry.nPlayers, entry.nOtherSample);
		else if (entry.eState == SHIELD_SOCKET_BORROWED)
			Print(m_pfnMessage,
				"Socket %d: another module attached the kernel filter; attack mode leaves it as it is.\n",
				entry.nSocket);
		else if (!entry.bIPv4)
			Print(m_pfnMessage,
				"Socket %d: not IPv4; players are known by IPv4 address only, so the plain kernel filter stays.\n",
				entry.nSocket);
		else if (m_bAttack)
			Print(m_pfnMessage, "Socket %d: the attack program goes on at the end of its next receive loop.\n",
				entry.nSocket);
	}
}

void CKernelShield::PrintStatus(bool bCanAct)
{
	for (int i = 0; i < m_nSockets;)
	{
		if (Refresh(&m_Sockets[i]))
			++i;
		else
			Forget(&m_Sockets[i]);
	}
	int carrying = 0;
	int owned = 0;
	bool bLocked = false;
	unsigned int drops = m_nDropsForgotten;
	for (int i = 0; i < m_nSockets; ++i)
	{
		const ShieldSocket &entry = m_Sockets[i];
		if (!CarriesShield(entry.eState))
			continue;
		++carrying;
		owned += entry.eState == SHIELD_SOCKET_OWNED ? 1 : 0;
		bLocked = bLocked || IsLocked(entry.nSocket);
		drops += entry.nDropsRise;
	}
	if (!bCanAct && carrying == 0)
		return;
	Print(m_pfnMessage,
		"Kernel filter on %d sockets, %d of them attached by this module; their drop counters rose by %u since it "
		"went on (this counts datagrams a full receive buffer could not hold, too).\n",
		carrying, owned, drops);
	for (int i = 0; i < m_nSockets; ++i)
	{
		const ShieldSocket &entry = m_Sockets[i];
		if (!CarriesShield(entry.eState))
			continue;
		if (entry.nSample > 1)
			Print(m_pfnMessage,
				"Socket %d: one empty datagram in %u passes the kernel filter; the counts above are estimated, each "
				"counted as %u.\n",
				entry.nSocket, entry.nSample, entry.nSample);
		if (bLocked && IsLocked(entry.nSocket))
			Print(m_pfnMessage,
				"Socket %d: another party locked the kernel filter on it; it cannot be retuned or taken off.\n",
				entry.nSocket);
	}
}
