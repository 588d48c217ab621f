#include <errno.h>
#include <linux/filter.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>

#include "console_items.h"
#include "kernel_filter.h"
#include "tier0/dbg.h"

int g_nKernelFilterSettledSocket = -1;
bool g_bKernelFilterAttached = false;

namespace
{
// The packet data a UDP socket's filter sees starts at the UDP header: its length field,
// the half-word at offset 4, is 8 for a datagram without payload. Every other datagram, and
// the sampled empty one, is returned whole: a smaller result would cut it short.
const struct sock_filter g_EmptyDatagramProgram[] = {
	BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 4),
	BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 8, 0, 3),
	BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<unsigned int>(SKF_AD_OFF + SKF_AD_RANDOM)),
	BPF_STMT(BPF_ALU | BPF_AND | BPF_K, KERNEL_FILTER_SAMPLE - 1),
	BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 1),
	BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu),
	BPF_STMT(BPF_RET | BPF_K, 0),
};
const int PROGRAM_LENGTH = sizeof(g_EmptyDatagramProgram) / sizeof(g_EmptyDatagramProgram[0]);

enum FilterFound
{
	FILTER_NONE,
	FILTER_OURS,
	// Another party's classic program, or an eBPF one, which the system does not show.
	FILTER_FOREIGN
};

enum SocketState
{
	SOCKET_FILTERED,
	// Not UDP, or carrying another party's filter, or refusing ours: filtered in the plugin.
	SOCKET_LEFT_ALONE
};

struct KernelSocket
{
	int socket;
	SocketState state;
	// The socket's drop counter when the filter went on.
	unsigned int dropsAtAttach;
	// Empty datagrams that reached the plugin since, for the occasional check.
	unsigned int emptyDatagrams;
};

// The first g_nKernelSocketsUsed entries are in use, in no order: a forgotten one takes the last.
KernelSocket g_KernelSockets[KERNEL_FILTER_SOCKETS];
int g_nKernelSocketsUsed = 0;
bool g_bToldTableFull = false;

int ReadIntOption(int s, int option)
{
	int value = -1;
	socklen_t size = sizeof(value);
	if (getsockopt(s, SOL_SOCKET, option, &value, &size) != 0)
		return -1;
	return value;
}

bool IsUdpOverIp(int s)
{
	if (ReadIntOption(s, SO_PROTOCOL) != IPPROTO_UDP)
		return false;
	const int domain = ReadIntOption(s, SO_DOMAIN);
	return domain == AF_INET || domain == AF_INET6;
}

FilterFound ReadFilter(int s)
{
	// One instruction more than ours: a longer program does not fit and is refused (EINVAL).
	struct sock_filter program[PROGRAM_LENGTH + 1];
	// Counted in instructions, not bytes.
	socklen_t length = PROGRAM_LENGTH + 1;
	if (getsockopt(s, SOL_SOCKET, SO_GET_FILTER, program, &length) != 0)
		return FILTER_FOREIGN;
	if (length == 0)
		return FILTER_NONE;
	if (length == static_cast<socklen_t>(PROGRAM_LENGTH) &&
		memcmp(program, g_EmptyDatagramProgram, sizeof(g_EmptyDatagramProgram)) == 0)
		return FILTER_OURS;
	return FILTER_FOREIGN;
}

unsigned int SocketDrops(int s)
{
	unsigned int info[SK_MEMINFO_VARS] = {};
	socklen_t size = sizeof(info);
	if (getsockopt(s, SOL_SOCKET, SO_MEMINFO, info, &size) != 0 || size <= SK_MEMINFO_DROPS * sizeof(info[0]))
		return 0;
	return info[SK_MEMINFO_DROPS];
}

KernelSocket *FindSocket(int s)
{
	for (int i = 0; i < g_nKernelSocketsUsed; ++i)
	{
		if (g_KernelSockets[i].socket == s)
			return &g_KernelSockets[i];
	}
	return nullptr;
}

void NoteAttachedSockets()
{
	g_bKernelFilterAttached = false;
	for (int i = 0; i < g_nKernelSocketsUsed; ++i)
	{
		if (g_KernelSockets[i].state == SOCKET_FILTERED)
			g_bKernelFilterAttached = true;
	}
}

void Forget(KernelSocket *pEntry)
{
	*pEntry = g_KernelSockets[--g_nKernelSocketsUsed];
	NoteAttachedSockets();
}

SocketState TakeOn(int s)
{
	switch (ReadFilter(s))
	{
	case FILTER_OURS:
		// Left by an earlier load that could not take it off: a filter outlives its code.
		return SOCKET_FILTERED;
	case FILTER_FOREIGN:
		Warning("Quenchline: socket %d carries a filter that is not ours; it is left alone and empty datagrams on it "
				"are filtered in the plugin\n",
			s);
		return SOCKET_LEFT_ALONE;
	case FILTER_NONE:
		break;
	}
	struct sock_fprog program;
	program.len = PROGRAM_LENGTH;
	program.filter = const_cast<struct sock_filter *>(g_EmptyDatagramProgram);
	if (setsockopt(s, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof(program)) == 0)
		return SOCKET_FILTERED;
	Warning("Quenchline: cannot attach the kernel filter to socket %d (%s); empty datagrams on it are filtered in the "
			"plugin\n",
		s, strerror(errno));
	return SOCKET_LEFT_ALONE;
}

void Remember(int s)
{
	if (g_nKernelSocketsUsed == KERNEL_FILTER_SOCKETS)
	{
		if (!g_bToldTableFull)
			Warning("Quenchline: the kernel filter keeps track of %d sockets at most; empty datagrams on any other are "
					"filtered in the plugin\n",
				KERNEL_FILTER_SOCKETS);
		g_bToldTableFull = true;
		return;
	}
	KernelSocket &entry = g_KernelSockets[g_nKernelSocketsUsed++];
	entry.socket = s;
	entry.state = IsUdpOverIp(s) ? TakeOn(s) : SOCKET_LEFT_ALONE;
	entry.dropsAtAttach = SocketDrops(s);
	entry.emptyDatagrams = 0;
	NoteAttachedSockets();
}
} // namespace

void KernelSettingChanged(ConVar *, const char *)
{
	g_nKernelFilterSettledSocket = -1;
}

void FollowKernelSetting(int s)
{
	if (qln_kernel.GetInt() == 0)
	{
		if (g_nKernelSocketsUsed != 0)
			DetachKernelFilters();
	}
	else if (FindSocket(s) == nullptr)
		Remember(s);
	g_nKernelFilterSettledSocket = s;
}

void CheckKernelFilterOnEmpty(int s)
{
	KernelSocket *pEntry = FindSocket(s);
	if (pEntry == nullptr || pEntry->state != SOCKET_FILTERED)
		return;
	// A socket with the filter lets one empty datagram in KERNEL_FILTER_SAMPLE through, one
	// without lets every one through: checking every KERNEL_FILTER_SAMPLE-th that arrives
	// finds a lost filter within as many, at one check per few hundred of a flood.
	if (pEntry->emptyDatagrams++ % KERNEL_FILTER_SAMPLE != 0)
		return;
	if (ReadFilter(s) == FILTER_OURS)
		return;
	Forget(pEntry);
	g_nKernelFilterSettledSocket = -1;
}

void DetachKernelFilters()
{
	for (int i = 0; i < g_nKernelSocketsUsed; ++i)
	{
		const KernelSocket &entry = g_KernelSockets[i];
		// A socket number may have been reused, or the filter replaced, since it went on.
		if (entry.state != SOCKET_FILTERED || ReadFilter(entry.socket) != FILTER_OURS)
			continue;
		// The system reads no value, but wants room for one.
		const int unused = 0;
		if (setsockopt(entry.socket, SOL_SOCKET, SO_DETACH_FILTER, &unused, sizeof(unused)) != 0)
			Warning("Quenchline: cannot take the kernel filter off socket %d (%s)\n", entry.socket, strerror(errno));
	}
	g_nKernelSocketsUsed = 0;
	g_bKernelFilterAttached = false;
	g_bToldTableFull = false;
	g_nKernelFilterSettledSocket = -1;
}

bool CarriesKernelFilter(int s)
{
	return ReadFilter(s) == FILTER_OURS;
}

void PrintKernelFilterStatus()
{
	if (qln_kernel.GetInt() == 0)
		return;
	int filtered = 0;
	unsigned int drops = 0;
	for (int i = 0; i < g_nKernelSocketsUsed; ++i)
	{
		const KernelSocket &entry = g_KernelSockets[i];
		if (entry.state != SOCKET_FILTERED)
			continue;
		++filtered;
		drops += SocketDrops(entry.socket) - entry.dropsAtAttach;
	}
	Msg("Kernel filter on %i sockets; their drop counters rose by %u since attaching (this counts datagrams a full "
		"receive buffer could not hold, too).\n",
		filtered, drops);
	Msg("One empty datagram in %i passes the kernel filter and is counted above.\n", KERNEL_FILTER_SAMPLE);
}
