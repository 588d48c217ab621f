// The kernel filter on real UDP sockets on loopback, received through FilterReceive as the
// engine's receive slot calls it, with the system's own receive beneath.
#include <fcntl.h>
#include <linux/bpf.h>
#include <linux/filter.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "console_capture.h"
#include "console_items.h"
#include "fake_engine_server.h"
#include "filter_receive.h"
#include "kernel_filter.h"
#include "linked_over.h"
#include "offender_registry.h"
#include "quenchline_texts.h"
#include "server_plugin.h"
#include "tier0_receive.h"

namespace
{
using Program = std::vector<sock_filter>;

// A socket of one family and type, bound to a free port on loopback, non-blocking.
class LoopbackSocket
{
public:
	explicit LoopbackSocket(int family, int type = SOCK_DGRAM)
	{
		fd = socket(family, type | SOCK_NONBLOCK, 0);
		EXPECT_GE(fd, 0) << std::strerror(errno);
		std::memset(&address, 0, sizeof(address));
		if (family == AF_INET6)
		{
			sockaddr_in6 &v6 = reinterpret_cast<sockaddr_in6 &>(address);
			v6.sin6_family = AF_INET6;
			v6.sin6_addr = in6addr_loopback;
		}
		else
		{
			sockaddr_in &v4 = reinterpret_cast<sockaddr_in &>(address);
			v4.sin_family = AF_INET;
			v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		}
		length = family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
		EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), length), 0) << std::strerror(errno);
		getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
	}
	~LoopbackSocket()
	{
		if (fd >= 0)
			close(fd);
	}
	LoopbackSocket(const LoopbackSocket &) = delete;
	LoopbackSocket &operator=(const LoopbackSocket &) = delete;

	void SendTo(const LoopbackSocket &target, const std::string &payload) const
	{
		ASSERT_EQ(sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr *>(&target.address),
					  target.length),
			static_cast<ssize_t>(payload.size()))
			<< std::strerror(errno);
	}
	void SendEmpty(const LoopbackSocket &target, int count) const
	{
		for (int i = 0; i < count; ++i)
			SendTo(target, "");
	}

	int fd = -1;
	sockaddr_storage address;
	socklen_t length = 0;
};

unsigned int Drops(int fd)
{
	unsigned int info[SK_MEMINFO_VARS] = {};
	socklen_t size = sizeof(info);
	EXPECT_EQ(getsockopt(fd, SOL_SOCKET, SO_MEMINFO, info, &size), 0) << std::strerror(errno);
	return info[SK_MEMINFO_DROPS];
}

// The classic program on fd, as the system reports it; empty when there is none.
Program FilterOn(int fd)
{
	Program program(64);
	socklen_t length = static_cast<socklen_t>(program.size());
	EXPECT_EQ(getsockopt(fd, SOL_SOCKET, SO_GET_FILTER, program.data(), &length), 0) << std::strerror(errno);
	program.resize(length);
	return program;
}

void Attach(int fd, const Program &program)
{
	sock_fprog fprog{static_cast<unsigned short>(program.size()), const_cast<sock_filter *>(program.data())};
	ASSERT_EQ(setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &fprog, sizeof(fprog)), 0) << std::strerror(errno);
}

void Lock(int fd)
{
	const int on = 1;
	ASSERT_EQ(setsockopt(fd, SOL_SOCKET, SO_LOCK_FILTER, &on, sizeof(on)), 0) << std::strerror(errno);
}

bool SameProgram(const Program &a, const Program &b)
{
	return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(sock_filter)) == 0;
}

// Waits a few seconds at most for what the system still has on its way to arrive.
bool Eventually(const std::function<bool()> &done)
{
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while (!done())
	{
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return true;
}

// Of sent empty datagrams, each passing with chance 1 in KERNEL_FILTER_SAMPLE on its own,
// the number that passed lies within deviations standard deviations of the expected.
void ExpectSampled(int passed, int sent, int deviations)
{
	const double p = 1.0 / KERNEL_FILTER_SAMPLE;
	const double expected = sent * p;
	const double spread = deviations * std::sqrt(sent * p * (1 - p));
	EXPECT_GE(passed, expected - spread) << "of " << sent;
	EXPECT_LE(passed, expected + spread) << "of " << sent;
}

class KernelFilter : public testing::Test
{
protected:
	void SetUp() override
	{
		g_OffenderRegistry.Clear();
		qln_enable.SetValue("1");
		qln_log.SetValue("0");
		qln_kernel.SetValue("0");
		g_pEngineServer = &m_Engine;
		g_ServerPlugin.SetCommandClient(-1);
		m_TotalBefore = g_OffenderRegistry.BlockedPackets();
	}
	void TearDown() override
	{
		DetachKernelFilters();
		qln_kernel.SetValue("0");
		qln_enable.SetValue("1");
		g_pEngineServer = nullptr;
	}

	// One receive of the engine on fd: the payload it returned, if any, into m_Received.
	int Receive(int fd)
	{
		char buffer[2048];
		sockaddr_storage from;
		int fromLength = sizeof(from);
		const int result =
			FilterReceive(fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
		if (result > 0)
			m_Received.emplace_back(buffer, static_cast<size_t>(result));
		return result;
	}
	void Drain(int fd)
	{
		while (Receive(fd) >= 0)
		{
		}
	}

	int Swallowed() const { return g_OffenderRegistry.BlockedPackets() - m_TotalBefore; }

	// Receives on fd until sent empty datagrams are all counted, swallowed or dropped by the
	// kernel; false when some never are.
	bool AllCounted(int fd, int sent)
	{
		return Eventually([&] {
			Drain(fd);
			return Swallowed() + static_cast<int>(Drops(fd)) == sent;
		});
	}

	// Switches the kernel filter on and receives on server, on other and on server again:
	// what keeps server from taking the filter is said once, of the other socket nothing.
	void SwitchOnAndExpectOneWarning(int server, int other, const std::string &warning)
	{
		qln_kernel.SetValue("1");
		Receive(server);
		Receive(other);
		Receive(server);
		EXPECT_EQ(m_Console.warnings, warning);
	}
	static std::string ForeignFilterWarning(int server)
	{
		return "Quenchline: socket " + std::to_string(server) +
			" carries a filter that is not ours; it is left alone and empty datagrams on it are filtered in the "
			"plugin\n";
	}

	std::string Status()
	{
		m_Console.Clear();
		qln_status.Dispatch();
		return m_Console.messages;
	}

	LinkedOver m_Filter{g_FilterLink, g_pfnTier0Receive};
	FakeEngineServer m_Engine;
	ConsoleCapture m_Console;
	std::vector<std::string> m_Received;
	int m_TotalBefore = 0;
};

class KernelFilterFamily : public KernelFilter, public testing::WithParamInterface<int>
{
};

// Payloads of 1, 8 and 1400 bytes arrive whole; of 1600 empty datagrams one in 16 arrives
// and is counted, the rest are counted in the socket's drop counter. The bounds lie seven
// standard deviations from the expected 100 (32 to 168): a false failure is one in 10^11.
TEST_P(KernelFilterFamily, PassesPayloadsWholeAndDropsEmptyDatagramsButSamples)
{
	LoopbackSocket server(GetParam());
	LoopbackSocket sender(GetParam());
	qln_kernel.SetValue("1");
	EXPECT_EQ(Receive(server.fd), -1);
	ASSERT_TRUE(CarriesKernelFilter(server.fd));

	const unsigned int dropsBefore = Drops(server.fd);
	std::vector<std::string> sent;
	const int rounds = 16;
	const int emptyPerRound = 100;
	for (int round = 0; round < rounds; ++round)
	{
		for (size_t size : {1, 8, 1400})
		{
			sent.emplace_back(size, static_cast<char>('a' + round));
			sender.SendTo(server, sent.back());
		}
		sender.SendEmpty(server, emptyPerRound);
		// Drained each round, so that the socket's buffer never fills and drops one itself.
		Drain(server.fd);
	}
	const int empty = rounds * emptyPerRound;
	EXPECT_TRUE(Eventually([&] {
		Drain(server.fd);
		return m_Received.size() == sent.size() &&
			Swallowed() + static_cast<int>(Drops(server.fd) - dropsBefore) == empty;
	})) << m_Received.size()
		<< " payloads, " << Swallowed() << " empty received, " << Drops(server.fd) - dropsBefore << " dropped";
	std::sort(sent.begin(), sent.end());
	std::sort(m_Received.begin(), m_Received.end());
	EXPECT_EQ(m_Received, sent);
	ExpectSampled(Swallowed(), empty, 7);
}

INSTANTIATE_TEST_SUITE_P(Families, KernelFilterFamily, testing::Values(AF_INET, AF_INET6),
	[](const testing::TestParamInfo<int> &param) { return std::string(param.param == AF_INET ? "IPv4" : "IPv6"); });

// 64000 empty datagrams: 4000 expected through, standard deviation 61. Six of them either
// way (3633 to 4367) makes a false failure about one in 500 million; one in 8 or one in 32
// lies far outside.
TEST_F(KernelFilter, LetsOneEmptyDatagramInSixteenThrough)
{
	LoopbackSocket server(AF_INET);
	LoopbackSocket sender(AF_INET);
	qln_kernel.SetValue("1");
	Receive(server.fd);
	const int batches = 64;
	const int perBatch = 1000;
	for (int batch = 0; batch < batches; ++batch)
	{
		sender.SendEmpty(server, perBatch);
		Drain(server.fd);
	}
	EXPECT_TRUE(AllCounted(server.fd, batches * perBatch));
	ExpectSampled(Swallowed(), batches * perBatch, 6);
}

struct SettingStep
{
	const char *kernel;
	const char *enable;
	bool filtered;
};

// While a flood runs, every change of either switch puts the filter on or takes it off at
// the next receive; where it is off, the plugin swallows the flood itself.
TEST_F(KernelFilter, FollowsEachSwitchAtTheNextReceiveWhileAFloodRuns)
{
	LoopbackSocket server(AF_INET);
	LoopbackSocket sender(AF_INET);
	std::atomic<bool> stop{false};
	std::thread flood([&] {
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		while (!stop && std::chrono::steady_clock::now() < deadline)
			sendto(sender.fd, "", 0, 0, reinterpret_cast<const sockaddr *>(&server.address), server.length);
	});
	const SettingStep steps[] = {{"0", "1", false}, {"1", "1", true}, {"0", "1", false}, {"1", "1", true},
		{"1", "0", false}, {"1", "1", true}, {"0.9", "1", false}, {"2", "1", true}, {"1", "abc", false},
		{"-1", "1", true}, {"0", "0", false}, {"1", "1", true}};
	for (const SettingStep &step : steps)
	{
		qln_kernel.SetValue(step.kernel);
		qln_enable.SetValue(step.enable);
		Receive(server.fd);
		EXPECT_EQ(CarriesKernelFilter(server.fd), step.filtered) << step.kernel << " " << step.enable;
		const unsigned int drops = Drops(server.fd);
		const int swallowed = Swallowed();
		// Under the filter, its drop counter rises; without it, with filtering on, the
		// plugin swallows empty datagrams by the thousand.
		EXPECT_TRUE(Eventually([&] {
			Receive(server.fd);
			if (step.filtered)
				return Drops(server.fd) - drops > 1000;
			return qln_enable.GetInt() == 0 || Swallowed() - swallowed > 1000;
		})) << step.kernel
			<< " " << step.enable;
		EXPECT_EQ(CarriesKernelFilter(server.fd), step.filtered) << step.kernel << " " << step.enable;
	}
	stop = true;
	flood.join();
	DetachKernelFilters();
	EXPECT_TRUE(FilterOn(server.fd).empty());
}

struct ForeignCase
{
	const char *name;
	// Made in the test: some start from the module's own program.
	std::function<Program()> program;
};

// The module's program with a change, as another party might attach it.
Program OursWith(const std::function<void(Program &)> &change)
{
	LoopbackSocket probe(AF_INET);
	qln_kernel.SetValue("1");
	char buffer[16];
	FilterReceive(probe.fd, buffer, sizeof(buffer), 0, nullptr, nullptr);
	Program program = FilterOn(probe.fd);
	DetachKernelFilters();
	qln_kernel.SetValue("0");
	change(program);
	return program;
}

class KernelFilterForeign : public KernelFilter, public testing::WithParamInterface<ForeignCase>
{
};

// Another party's program stays, through switching on, off and detaching, whatever it
// looks like; it is reported once, and the plugin swallows the empty datagrams it lets through.
TEST_P(KernelFilterForeign, IsLeftInPlaceAndReportedOnce)
{
	LoopbackSocket server(AF_INET);
	LoopbackSocket other(AF_INET);
	LoopbackSocket sender(AF_INET);
	const Program foreign = GetParam().program();
	Attach(server.fd, foreign);
	SwitchOnAndExpectOneWarning(server.fd, other.fd, ForeignFilterWarning(server.fd));
	EXPECT_TRUE(SameProgram(FilterOn(server.fd), foreign));
	EXPECT_TRUE(CarriesKernelFilter(other.fd));

	sender.SendEmpty(server, 20);
	EXPECT_TRUE(AllCounted(server.fd, 20)) << Swallowed();
	qln_kernel.SetValue("0");
	Receive(server.fd);
	EXPECT_TRUE(SameProgram(FilterOn(server.fd), foreign));
	EXPECT_TRUE(FilterOn(other.fd).empty());
}

INSTANTIATE_TEST_SUITE_P(Programs, KernelFilterForeign,
	testing::Values(ForeignCase{"AcceptAll", [] { return Program{BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu)}; }},
		ForeignCase{"OursSamplingOneInEight", [] { return OursWith([](Program &p) { p[3].k = 7; }); }},
		ForeignCase{"OursAndMore",
			[] {
				return OursWith([](Program &p) {
					p.push_back(BPF_STMT(BPF_RET | BPF_K, 0));
					p.push_back(BPF_STMT(BPF_RET | BPF_K, 0));
				});
			}}),
	[](const testing::TestParamInfo<ForeignCase> &param) { return std::string(param.param.name); });

// Cut out of the receive path by another module that writes back what quenchline saved, its
// receive function is reached no more: the next frame takes the filter off.
TEST_F(KernelFilter, CutOutOfTheReceivePathTheNextFrameTakesTheFilterOff)
{
	LoopbackSocket server(AF_INET);
	qln_kernel.SetValue("1");
	Receive(server.fd);
	ASSERT_TRUE(CarriesKernelFilter(server.fd));
	g_ServerPlugin.GameFrame(true);
	EXPECT_TRUE(CarriesKernelFilter(server.fd));
	GiveBackReceiveSlot(g_pfnSavedReceive);
	ASSERT_TRUE(g_FilterLink.IsKnownOutOfReceivePath());
	g_ServerPlugin.GameFrame(true);
	EXPECT_TRUE(FilterOn(server.fd).empty());
}

// The module's own program left on a socket (a filter outlives the code that attached it)
// is taken as the module's: no warning, and it comes off at switching off.
TEST_F(KernelFilter, OwnProgramLeftOnASocketIsTakenOnAndComesOff)
{
	LoopbackSocket server(AF_INET);
	Attach(server.fd, OursWith([](Program &) {}));
	qln_kernel.SetValue("1");
	Receive(server.fd);
	EXPECT_EQ(m_Console.warnings, "");
	EXPECT_TRUE(CarriesKernelFilter(server.fd));
	qln_kernel.SetValue("0");
	Receive(server.fd);
	EXPECT_TRUE(FilterOn(server.fd).empty());
}

// An eBPF program that keeps every datagram whole, loaded by another party; -1 where the
// system lets this process load none.
int LoadEbpfKeepingAll()
{
	struct bpf_insn program[2] = {};
	program[0].code = BPF_ALU64 | BPF_MOV | BPF_K; // r0 = -1: the whole datagram
	program[0].imm = -1;
	program[1].code = BPF_JMP | BPF_EXIT;
	union bpf_attr attr;
	std::memset(&attr, 0, sizeof(attr));
	attr.prog_type = BPF_PROG_TYPE_SOCKET_FILTER;
	attr.insn_cnt = 2;
	attr.insns = reinterpret_cast<std::uintptr_t>(program);
	attr.license = reinterpret_cast<std::uintptr_t>("GPL");
	return static_cast<int>(syscall(__NR_bpf, BPF_PROG_LOAD, &attr, sizeof(attr)));
}

// The system does not show an eBPF program (EACCES): it is another party's, and stays.
TEST_F(KernelFilter, EbpfFilterIsLeftInPlaceAndReportedOnce)
{
	const int program = LoadEbpfKeepingAll();
	if (program < 0)
		GTEST_SKIP() << "this process may not load an eBPF program: " << std::strerror(errno);
	LoopbackSocket server(AF_INET);
	LoopbackSocket other(AF_INET);
	ASSERT_EQ(setsockopt(server.fd, SOL_SOCKET, SO_ATTACH_BPF, &program, sizeof(program)), 0) << std::strerror(errno);
	close(program);
	const auto carriesEbpf = [&] {
		socklen_t length = 0;
		return getsockopt(server.fd, SOL_SOCKET, SO_GET_FILTER, nullptr, &length) != 0 && errno == EACCES;
	};
	ASSERT_TRUE(carriesEbpf());
	SwitchOnAndExpectOneWarning(server.fd, other.fd, ForeignFilterWarning(server.fd));
	qln_kernel.SetValue("0");
	Receive(server.fd);
	EXPECT_TRUE(carriesEbpf());
}

// A socket whose filter another party locked takes no filter of ours: the plugin filters
// as before and says so once.
TEST_F(KernelFilter, LockedSocketFallsBackToThePluginAndSaysSoOnce)
{
	LoopbackSocket server(AF_INET);
	LoopbackSocket other(AF_INET);
	LoopbackSocket sender(AF_INET);
	Lock(server.fd);
	SwitchOnAndExpectOneWarning(server.fd, other.fd,
		"Quenchline: cannot attach the kernel filter to socket " + std::to_string(server.fd) +
			" (Operation not permitted); empty datagrams on it are filtered in the plugin\n");
	EXPECT_TRUE(FilterOn(server.fd).empty());
	sender.SendEmpty(server, 20);
	EXPECT_TRUE(Eventually([&] {
		Receive(server.fd);
		return Swallowed() == 20;
	})) << Swallowed();
}

// Locked after ours went on, the filter cannot come off: said once at switching off.
TEST_F(KernelFilter, FilterLockedByAnotherPartyCannotComeOffAndSaysSo)
{
	LoopbackSocket server(AF_INET);
	qln_kernel.SetValue("1");
	Receive(server.fd);
	ASSERT_TRUE(CarriesKernelFilter(server.fd));
	Lock(server.fd);
	qln_kernel.SetValue("0");
	Receive(server.fd);
	Receive(server.fd);
	EXPECT_EQ(m_Console.warnings,
		"Quenchline: cannot take the kernel filter off socket " + std::to_string(server.fd) +
			" (Operation not permitted)\n");
}

// A socket closed and its number given to a new one: the new socket is found out at the
// first empty datagram and gets a filter of its own; at switching off a foreign filter on
// the reused number is left in place.
TEST_F(KernelFilter, ReusedSocketNumberIsFoundAndFilteredAfresh)
{
	LoopbackSocket first(AF_INET);
	LoopbackSocket second(AF_INET);
	LoopbackSocket sender(AF_INET);
	const int number = first.fd;
	qln_kernel.SetValue("1");
	Receive(number);
	ASSERT_TRUE(CarriesKernelFilter(number));

	// The number now names the second socket, which carries no filter.
	ASSERT_EQ(dup2(second.fd, number), number);
	EXPECT_TRUE(FilterOn(number).empty());
	sender.SendEmpty(second, 40);
	EXPECT_TRUE(Eventually([&] {
		Receive(number);
		return CarriesKernelFilter(number);
	}));
	EXPECT_LE(Swallowed(), 40);

	// And once more, to a socket with another party's filter, before switching off.
	LoopbackSocket third(AF_INET);
	const Program foreign = {BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu)};
	Attach(third.fd, foreign);
	ASSERT_EQ(dup2(third.fd, number), number);
	qln_kernel.SetValue("0");
	Receive(number);
	EXPECT_TRUE(SameProgram(FilterOn(number), foreign));
	EXPECT_EQ(m_Console.warnings, "");
}

struct OtherSocketCase
{
	const char *name;
	int family;
	int type;
};

class KernelFilterOtherSocket : public KernelFilter, public testing::WithParamInterface<OtherSocketCase>
{
};

TEST_P(KernelFilterOtherSocket, IsLeftAloneSilently)
{
	const int fd = socket(GetParam().family, GetParam().type | SOCK_NONBLOCK, 0);
	ASSERT_GE(fd, 0) << std::strerror(errno);
	qln_kernel.SetValue("1");
	Receive(fd);
	EXPECT_TRUE(FilterOn(fd).empty());
	EXPECT_EQ(m_Console.warnings, "");
	close(fd);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KernelFilterOtherSocket,
	testing::Values(OtherSocketCase{"Tcp", AF_INET, SOCK_STREAM}, OtherSocketCase{"Tcp6", AF_INET6, SOCK_STREAM},
		OtherSocketCase{"UnixDatagram", AF_UNIX, SOCK_DGRAM}),
	[](const testing::TestParamInfo<OtherSocketCase> &param) { return std::string(param.param.name); });

// More sockets than the table holds: the ones beyond it are filtered in the plugin, said once.
TEST_F(KernelFilter, SocketsBeyondTheTableStayInThePluginSaidOnce)
{
	std::vector<std::unique_ptr<LoopbackSocket>> sockets;
	for (int i = 0; i < KERNEL_FILTER_SOCKETS + 2; ++i)
		sockets.push_back(std::make_unique<LoopbackSocket>(AF_INET));
	qln_kernel.SetValue("1");
	for (int pass = 0; pass < 2; ++pass)
	{
		for (const auto &socket : sockets)
			Receive(socket->fd);
	}
	for (int i = 0; i < static_cast<int>(sockets.size()); ++i)
		EXPECT_EQ(CarriesKernelFilter(sockets[i]->fd), i < KERNEL_FILTER_SOCKETS) << i;
	EXPECT_EQ(m_Console.warnings,
		"Quenchline: the kernel filter keeps track of " + std::to_string(KERNEL_FILTER_SOCKETS) +
			" sockets at most; empty datagrams on any other are filtered in the plugin\n");
	DetachKernelFilters();
	for (const auto &socket : sockets)
		EXPECT_TRUE(FilterOn(socket->fd).empty());
}

// qln_status at qln_kernel 0 is the listing as it always was; otherwise the kernel's lines
// follow the total, with the drop counters' rise since attaching.
TEST_F(KernelFilter, StatusAddsItsLinesOnlyWhileTheSwitchIsOn)
{
	LoopbackSocket server(AF_INET);
	LoopbackSocket sender(AF_INET);
	qln_kernel.SetValue("1");
	Receive(server.fd);
	EXPECT_EQ(Status(), QlnStatusText(true, "", g_OffenderRegistry.BlockedPackets()) + QlnKernelStatusText(1, 0));
	sender.SendEmpty(server, 320);
	EXPECT_TRUE(AllCounted(server.fd, 320));
	const std::string row = QlnStatusRow("127.0.0.1", Swallowed());
	EXPECT_EQ(Status(),
		QlnStatusText(true, row, g_OffenderRegistry.BlockedPackets()) + QlnKernelStatusText(1, Drops(server.fd)));

	qln_enable.SetValue("0");
	Receive(server.fd);
	EXPECT_EQ(Status(), QlnStatusText(false, row, g_OffenderRegistry.BlockedPackets()) + QlnKernelStatusText(0, 0));
	qln_kernel.SetValue("0");
	EXPECT_EQ(Status(), QlnStatusText(false, row, g_OffenderRegistry.BlockedPackets()));
}
} // namespace
