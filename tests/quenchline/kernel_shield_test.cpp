// quenchline's kernel shield on real UDP sockets on loopback, received through FilterReceive
// as the engine's receive slot calls it, with the system's own receive beneath.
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
#include "linked_over.h"
#include "loopback_socket.h"
#include "offender_registry.h"
#include "quenchline_texts.h"
#include "server_plugin.h"
#include "shield_program.h"
#include "shield_setting.h"
#include "tier0_receive.h"

namespace
{
// Empty datagrams that reached the plugin so far, whatever each counted as.
int s_nReached = 0;

// The system's receive, counting the empty datagrams it hands up.
int CountingReceive(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen)
{
	const int result = g_pfnTier0Receive(s, buf, len, flags, from, fromlen);
	s_nReached += result == 0 ? 1 : 0;
	return result;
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
		g_KernelShield.Release();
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

	// Switches the shield on, settles it on server at 1 in 1, and queues a burst of empty
	// datagrams from sender (then the payload, if one is given); the test is skipped where
	// the receive buffer cannot hold them all.
	void QueueBurstAtOneInOne(
		const LoopbackSocket &server, const LoopbackSocket &sender, int empty, const std::string &payload = "")
	{
		qln_kernel.SetValue("1");
		EXPECT_EQ(Receive(server.fd), -1);
		ASSERT_EQ(SampleOn(server.fd), 1u);
		sender.SendEmpty(server, empty);
		if (!payload.empty())
			sender.SendTo(server, payload);
		if (Drops(server.fd) != 0)
			GTEST_SKIP() << "this system's receive buffer holds fewer than " << empty << " empty datagrams";
	}

	std::string Status()
	{
		m_Console.Clear();
		qln_status.Dispatch();
		return m_Console.messages;
	}

	LinkedOver m_Filter{g_FilterLink, CountingReceive};
	FakeEngineServer m_Engine;
	ConsoleCapture m_Console;
	std::vector<std::string> m_Received;
	int m_TotalBefore = 0;
};

class KernelFilterFamily : public KernelFilter, public testing::WithParamInterface<int>
{
};

// Payloads of 1, 8 and 1400 bytes arrive whole; empty datagrams at a calm 400 a second,
// well under the budget, all reach the plugin, each counted once: the shield stays at 1 in 1.
TEST_P(KernelFilterFamily, PassesPayloadsWholeAndCountsACalmTrickleExactly)
{
	LoopbackSocket server(GetParam());
	LoopbackSocket sender(GetParam());
	qln_kernel.SetValue("1");
	EXPECT_EQ(Receive(server.fd), -1);
	ASSERT_EQ(SampleOn(server.fd), 1u);

	const unsigned int dropsBefore = Drops(server.fd);
	std::vector<std::string> sent;
	const int rounds = 40;
	const int emptyPerRound = 5;
	for (int round = 0; round < rounds; ++round)
	{
		for (size_t size : {1, 8, 1400})
		{
			sent.emplace_back(size, static_cast<char>('a' + round % 26));
			sender.SendTo(server, sent.back());
		}
		sender.SendEmpty(server, emptyPerRound);
		Drain(server.fd);
		std::this_thread::sleep_for(std::chrono::microseconds(12500));
	}
	const int empty = rounds * emptyPerRound;
	EXPECT_TRUE(Eventually([&] {
		Drain(server.fd);
		return m_Received.size() == sent.size() && Swallowed() == empty;
	})) << m_Received.size()
		<< " payloads, " << Swallowed() << " empty received";
	std::sort(sent.begin(), sent.end());
	std::sort(m_Received.begin(), m_Received.end());
	EXPECT_EQ(m_Received, sent);
	EXPECT_EQ(Drops(server.fd), dropsBefore);
	EXPECT_EQ(SampleOn(server.fd), 1u);
}

INSTANTIATE_TEST_SUITE_P(Families, KernelFilterFamily, testing::Values(AF_INET, AF_INET6),
	[](const testing::TestParamInfo<int> &param) { return std::string(param.param == AF_INET ? "IPv4" : "IPv6"); });

// A flood's onset is answered within the engine's receive loop: once SHIELD_EARLY_ARRIVALS
// of one loop come faster than the budget, N rises before the loop ends (here the payload
// behind them ends the call first). The empty datagrams already queued passed at
// 1 in 1 and count one each: the count stays exact.
TEST_F(KernelFilter, SampleRisesWithinTheReceiveLoopAndTheQueuedCountOnce)
{
	LoopbackSocket server(AF_INET);
	LoopbackSocket sender(AF_INET);
	const int empty = static_cast<int>(SHIELD_EARLY_ARRIVALS) + 1;
	QueueBurstAtOneInOne(server, sender, empty, "end of the burst");
	if (IsSkipped() || HasFatalFailure())
		return;
	EXPECT_GT(Receive(server.fd), 0);
	EXPECT_GT(SampleOn(server.fd), 1u);
	EXPECT_TRUE(AllCounted(server.fd, empty)) << Swallowed() << " counted, " << Drops(server.fd) << " dropped";
	EXPECT_EQ(Swallowed(), empty);
}

// The loop that brings a flood's first frame ends with N raised to what its datagrams stand
// for, before the next frame's are queued: 200 sent at once and received in one loop leave
// N well above 1 (they came at tens of thousands a second; 16 would mean the whole sequence
// took a tenth of a second), each of them counted once.
TEST_F(KernelFilter, LoopThatBringsAnOnsetEndsWithNRaised)
{
	LoopbackSocket server(AF_INET);
	LoopbackSocket sender(AF_INET);
	const int empty = 200;
	QueueBurstAtOneInOne(server, sender, empty);
	if (IsSkipped() || HasFatalFailure())
		return;
	EXPECT_EQ(Receive(server.fd), -1);
	EXPECT_GE(SampleOn(server.fd), 16u);
	EXPECT_EQ(Swallowed(), empty);
}

// A queue longer than the plugin's budget of a receive loop: N rises within the first loop
// and again at its end, which the budget ends with datagrams still queued. What is left was
// queued at 1 in 1, and the next loop counts it so: the count stays exact. (A buffer that
// holds them takes the power to raise its limit.)
TEST_F(KernelFilter, QueueBeyondOneLoopCountsAtTheSampleItPassedUnder)
{
	LoopbackSocket server(AF_INET);
	LoopbackSocket sender(AF_INET);
	const int bytes = 64 * 1024 * 1024;
	if (setsockopt(server.fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof(bytes)) != 0)
		GTEST_SKIP() << "this process may not raise a receive buffer past the system's limit";
	const int empty = MAX_SWALLOWED_PER_RECEIVE_LOOP + 2000;
	QueueBurstAtOneInOne(server, sender, empty);
	if (IsSkipped() || HasFatalFailure())
		return;
	EXPECT_EQ(Receive(server.fd), -1);
	EXPECT_GT(SampleOn(server.fd), 1u);
	EXPECT_LT(Swallowed(), empty);
	Drain(server.fd);
	EXPECT_EQ(Swallowed(), empty);
}

// Bursts of 100 empty datagrams, each sent whole before it is received, so that every one of
// a burst meets the program of that burst, N_b, read before it; a retune within the loop or
// at its end meets only the next burst (what is queued counts at the N it passed under). Each datagram passes with chance 1/N_b and then
// counts N_b: the estimate is unbiased, with variance sum over bursts of 100 (N_b - 1). The
// bounds lie 7 standard deviations either way: a false failure is rarer than one in 10^11
// (the sum of many independent small terms is near normal; Bernstein's bound gives < 1e-9).
// The bursts come faster than the budget, so N must rise meanwhile.
TEST_F(KernelFilter, EstimatesAFloodWithinSevenStandardDeviations)
{
	LoopbackSocket server(AF_INET);
	LoopbackSocket sender(AF_INET);
	qln_kernel.SetValue("1");
	Receive(server.fd);
	const int bursts = 1500;
	const int perBurst = 100;
	double variance = 0;
	unsigned int largest = 1;
	for (int burst = 0; burst < bursts; ++burst)
	{
		const unsigned int sample = SampleOn(server.fd);
		ASSERT_NE(sample, 0u);
		largest = std::max(largest, sample);
		variance += perBurst * (sample - 1.0);
		sender.SendEmpty(server, perBurst);
		Drain(server.fd);
	}
	const double sent = bursts * perBurst;
	const double spread = 7 * std::sqrt(variance);
	EXPECT_GT(largest, 1u);
	EXPECT_GE(Swallowed(), sent - spread) << "N rose to " << largest;
	EXPECT_LE(Swallowed(), sent + spread) << "N rose to " << largest;
}

// Under a flood from another thread N rises above 1 within a second, and the datagrams that
// reach the plugin stay within the budget; a few seconds after the flood ends it is 1 again.
TEST_F(KernelFilter, SampleRisesUnderAFloodAndFallsBackToOneAfter)
{
	LoopbackSocket server(AF_INET);
	LoopbackSocket sender(AF_INET);
	qln_kernel.SetValue("1");
	Receive(server.fd);
	std::atomic<bool> stop{false};
	std::thread flood([&] {
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		while (!stop && std::chrono::steady_clock::now() < deadline)
			sendto(sender.fd, "", 0, 0, reinterpret_cast<const sockaddr *>(&server.address), server.length);
	});
	const bool rose = Eventually([&] {
		Drain(server.fd);
		return SampleOn(server.fd) > 1;
	});
	// One second at the settled N: what reached the plugin stays under twice the budget
	// (the window that sees the rise may hold up to a quarter second's budget more).
	const int before = s_nReached;
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
	while (std::chrono::steady_clock::now() < end)
	{
		Drain(server.fd);
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	const int reached = s_nReached - before;
	const unsigned int peak = SampleOn(server.fd);
	stop = true;
	flood.join();
	EXPECT_TRUE(rose);
	EXPECT_LT(reached, static_cast<int>(2 * SHIELD_BUDGET_PER_SECOND));
	// Windows with none in them bring N down in steps, not to 1 at once: a flood that merely
	// came sparser than 1 in N would have the whole socket for a window.
	std::vector<unsigned int> falling;
	EXPECT_TRUE(Eventually([&] {
		Drain(server.fd);
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
		const unsigned int now = SampleOn(server.fd);
		if (now != peak && (falling.empty() || falling.back() != now))
			falling.push_back(now);
		return now == 1;
	})) << "still 1 in "
		<< SampleOn(server.fd);
	if (peak >= 256)
	{
		ASSERT_FALSE(falling.empty());
		EXPECT_GT(falling.front(), 1u) << "from 1 in " << peak << " straight to 1";
	}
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
		EXPECT_EQ(CarriesShield(server.fd), step.filtered) << step.kernel << " " << step.enable;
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
		EXPECT_EQ(CarriesShield(server.fd), step.filtered) << step.kernel << " " << step.enable;
	}
	stop = true;
	flood.join();
	g_KernelShield.Release();
	EXPECT_TRUE(FilterOn(server.fd).empty());
}

struct ForeignCase
{
	const char *name;
	// Made in the test: some start from the module's own program.
	std::function<Program()> program;

	// By name: printed as bytes, the padding would read as memory nothing wrote.
	friend void PrintTo(const ForeignCase &c, std::ostream *os) { *os << c.name; }
};

// The module's program with a change, as another party might attach it.
Program OursWith(const std::function<void(Program &)> &change)
{
	LoopbackSocket probe(AF_INET);
	qln_kernel.SetValue("1");
	char buffer[16];
	FilterReceive(probe.fd, buffer, sizeof(buffer), 0, nullptr, nullptr);
	Program program = FilterOn(probe.fd);
	g_KernelShield.Release();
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
	EXPECT_TRUE(CarriesShield(other.fd));

	sender.SendEmpty(server, 20);
	EXPECT_TRUE(AllCounted(server.fd, 20)) << Swallowed();
	qln_kernel.SetValue("0");
	Receive(server.fd);
	EXPECT_TRUE(SameProgram(FilterOn(server.fd), foreign));
	EXPECT_TRUE(FilterOn(other.fd).empty());
}

INSTANTIATE_TEST_SUITE_P(Programs, KernelFilterForeign,
	testing::Values(ForeignCase{"AcceptAll", [] { return Program{BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu)}; }},
		ForeignCase{"OursWithAThresholdNotBuilt", [] { return OursWith([](Program &p) { p[3].k = 12345; }); }},
		ForeignCase{"OursBeyondTheLargestSample",
			[] { return OursWith([](Program &p) { p[3].k = (1u << 31) / SHIELD_MAX_SAMPLE - 1; }); }},
		ForeignCase{"OursAndMore",
			[] {
				return OursWith([](Program &p) {
					p.push_back(BPF_STMT(BPF_RET | BPF_K, 0));
					p.push_back(BPF_STMT(BPF_RET | BPF_K, 0));
				});
			}}),
	[](const testing::TestParamInfo<ForeignCase> &param) { return std::string(param.param.name); });

struct CutOutCase
{
	const char *name;
	const char *kernel;
	// What the other module writes into the slot: what quenchline saved, or what it had saved
	// itself (a hook beneath that leaves the old way).
	bool bWritesSaved;

	// By name: printed as bytes, the padding would read as memory nothing wrote.
	friend void PrintTo(const CutOutCase &c, std::ostream *os) { *os << c.name; }
};

class KernelFilterCutOut : public KernelFilter, public testing::WithParamInterface<CutOutCase>
{
};

int EngineOwnReceive(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen)
{
	return g_pfnTier0Receive(s, buf, len, flags, from, fromlen);
}

// Cut out of the receive path by another module, its receive function is reached no more:
// once the slot holds what it saved, or OUT_OF_PATH_FRAMES frames have passed without a
// receive while the slot holds anything but FilterReceive, the shield comes off and the
// status says so, with qln_kernel at 0 too. Until then nothing changes.
TEST_P(KernelFilterCutOut, IsNoticedWithinTheFramesAndTheShieldComesOff)
{
	LoopbackSocket server(AF_INET);
	qln_kernel.SetValue(GetParam().kernel);
	Receive(server.fd);
	const bool bShield = qln_kernel.GetInt() != 0;
	ASSERT_EQ(CarriesShield(server.fd), bShield);
	for (int frame = 0; frame < 2 * CReceiveChainLink::OUT_OF_PATH_FRAMES; ++frame)
	{
		Receive(server.fd);
		g_ServerPlugin.GameFrame(true);
	}
	EXPECT_EQ(CarriesShield(server.fd), bShield);
	const std::string notInPath =
		"Not in the receive path: another module wrote over the filter; reload the plugin to put it back.\n";
	EXPECT_EQ(Status().find(notInPath), std::string::npos);

	GiveBackReceiveSlot(GetParam().bWritesSaved ? g_pfnSavedReceive : EngineOwnReceive);
	// The frame after the last receive has passed already.
	const int framesUnnoticed = GetParam().bWritesSaved ? 0 : CReceiveChainLink::OUT_OF_PATH_FRAMES - 1;
	for (int frame = 0; frame < framesUnnoticed; ++frame)
	{
		g_ServerPlugin.GameFrame(true);
		EXPECT_EQ(Status().find(notInPath), std::string::npos) << frame;
		EXPECT_EQ(CarriesShield(server.fd), bShield) << frame;
	}
	g_ServerPlugin.GameFrame(true);
	EXPECT_TRUE(FilterOn(server.fd).empty());
	const std::string status = Status();
	EXPECT_NE(status.find(notInPath), std::string::npos) << status;
	EXPECT_EQ(status.find("Kernel filter"), std::string::npos) << status;
}

INSTANTIATE_TEST_SUITE_P(Writers, KernelFilterCutOut,
	testing::Values(CutOutCase{"ShieldOnSavedWrittenBack", "1", true},
		CutOutCase{"ShieldOnAnotherWrittenBack", "1", false}, CutOutCase{"ShieldOffAnotherWrittenBack", "0", false}),
	[](const testing::TestParamInfo<CutOutCase> &param) { return std::string(param.param.name); });

// The program of the other module (attached here by hand, 1 in 16) is borrowed: no warning,
// each empty datagram that passes counts 16, and it stays at switching off, as it is not
// this module's to take off. Once its owner takes it off, the next receives take it over.
TEST_F(KernelFilter, OtherModulesProgramIsBorrowedWeightedAndTakenOverWhenGone)
{
	LoopbackSocket server(AF_INET);
	LoopbackSocket sender(AF_INET);
	Program borrowed(SHIELD_PROGRAM_LENGTH);
	BuildShieldProgram(16, borrowed.data());
	Attach(server.fd, borrowed);
	for (const char *kernel : {"0", "1"})
	{
		qln_kernel.SetValue(kernel);
		const int before = Swallowed();
		for (int burst = 0; burst < 20; ++burst)
		{
			sender.SendEmpty(server, 100);
			Drain(server.fd);
		}
		EXPECT_EQ((Swallowed() - before) % 16, 0) << kernel;
		EXPECT_GT(Swallowed() - before, 0) << kernel;
		EXPECT_TRUE(SameProgram(FilterOn(server.fd), borrowed)) << kernel;
	}
	qln_kernel.SetValue("0");
	Receive(server.fd);
	EXPECT_TRUE(SameProgram(FilterOn(server.fd), borrowed));

	qln_kernel.SetValue("1");
	Receive(server.fd);
	const int unused = 0;
	ASSERT_EQ(setsockopt(server.fd, SOL_SOCKET, SO_DETACH_FILTER, &unused, sizeof(unused)), 0);
	EXPECT_TRUE(Eventually([&] {
		sender.SendEmpty(server, 1);
		Drain(server.fd);
		return SampleOn(server.fd) == 1;
	}));
	EXPECT_EQ(m_Console.warnings, "");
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
	ASSERT_TRUE(CarriesShield(server.fd));
	Lock(server.fd);
	qln_kernel.SetValue("0");
	Receive(server.fd);
	Receive(server.fd);
	EXPECT_EQ(m_Console.warnings,
		"Quenchline: cannot take the kernel filter off socket " + std::to_string(server.fd) +
			" (Operation not permitted)\n");
	// Reported for as long as the lock lasts, whatever qln_kernel says.
	const std::string locked = "Socket " + std::to_string(server.fd) +
		": another party locked the kernel filter on it; it cannot be retuned or taken off.\n";
	EXPECT_NE(Status().find(locked), std::string::npos);
	qln_kernel.SetValue("1");
	Receive(server.fd);
	EXPECT_NE(Status().find(locked), std::string::npos);
}

// Overflow drops before the shield went on, then the socket number given to a new socket:
// the status forgets the old socket and its rise stays as it was, without wrapping.
TEST_F(KernelFilter, DropCountOfAReusedSocketNumberDoesNotWrap)
{
	LoopbackSocket first(AF_INET);
	LoopbackSocket second(AF_INET);
	LoopbackSocket sender(AF_INET);
	const int small = 4096;
	ASSERT_EQ(setsockopt(first.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small)), 0);
	sender.SendEmpty(first, 200);
	ASSERT_GT(Drops(first.fd), 0u);
	qln_kernel.SetValue("1");
	Receive(first.fd);
	ASSERT_TRUE(CarriesShield(first.fd));
	ASSERT_EQ(dup2(second.fd, first.fd), first.fd);
	const std::string row = Swallowed() == 0 ? "" : QlnStatusRow("127.0.0.1", Swallowed());
	EXPECT_EQ(Status(), QlnStatusText(true, row, g_OffenderRegistry.BlockedPackets()) + QlnKernelStatusText(0, 0, 0));
}

// A foreign program that replaced ours, and drops empty datagrams itself, is not reported
// as ours: the status reads the socket back first.
TEST_F(KernelFilter, StatusReadsBackBeforeClaimingTheFilter)
{
	const Program foreign = OursWith([](Program &p) { p[3].k = 0; });
	LoopbackSocket server(AF_INET);
	qln_kernel.SetValue("1");
	Receive(server.fd);
	ASSERT_TRUE(CarriesShield(server.fd));
	Attach(server.fd, foreign);
	EXPECT_EQ(Status(), QlnStatusText(true, "", g_OffenderRegistry.BlockedPackets()) + QlnKernelStatusText(0, 0, 0));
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
	ASSERT_TRUE(CarriesShield(number));

	// The number now names the second socket, which carries no filter.
	ASSERT_EQ(dup2(second.fd, number), number);
	EXPECT_TRUE(FilterOn(number).empty());
	sender.SendEmpty(second, 40);
	EXPECT_TRUE(Eventually([&] {
		Receive(number);
		return CarriesShield(number);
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

	// By name: printed as bytes, the padding would read as memory nothing wrote.
	friend void PrintTo(const OtherSocketCase &c, std::ostream *os) { *os << c.name; }
};

class KernelFilterOtherSocket : public KernelFilter, public testing::WithParamInterface<OtherSocketCase>
{
};

TEST_P(KernelFilterOtherSocket, IsLeftAloneSilently)
{
	// A raw socket of protocol UDP shows the IP header where the program reads the UDP length.
	const int protocol = GetParam().type == SOCK_RAW ? IPPROTO_UDP : 0;
	const int fd = socket(GetParam().family, GetParam().type | SOCK_NONBLOCK, protocol);
	if (fd < 0 && GetParam().type == SOCK_RAW && errno == EPERM)
		GTEST_SKIP() << "this process may not open a raw socket";
	ASSERT_GE(fd, 0) << std::strerror(errno);
	qln_kernel.SetValue("1");
	Receive(fd);
	EXPECT_TRUE(FilterOn(fd).empty());
	EXPECT_EQ(m_Console.warnings, "");
	close(fd);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KernelFilterOtherSocket,
	testing::Values(OtherSocketCase{"Tcp", AF_INET, SOCK_STREAM}, OtherSocketCase{"Tcp6", AF_INET6, SOCK_STREAM},
		OtherSocketCase{"UnixDatagram", AF_UNIX, SOCK_DGRAM}, OtherSocketCase{"RawUdp", AF_INET, SOCK_RAW},
		OtherSocketCase{"RawUdp6", AF_INET6, SOCK_RAW}),
	[](const testing::TestParamInfo<OtherSocketCase> &param) { return std::string(param.param.name); });

// More sockets than the table holds: the ones beyond it are filtered in the plugin, said once.
TEST_F(KernelFilter, SocketsBeyondTheTableStayInThePluginSaidOnce)
{
	std::vector<std::unique_ptr<LoopbackSocket>> sockets;
	for (int i = 0; i < SHIELD_SOCKETS + 2; ++i)
		sockets.push_back(std::make_unique<LoopbackSocket>(AF_INET));
	qln_kernel.SetValue("1");
	for (int pass = 0; pass < 2; ++pass)
	{
		for (const auto &socket : sockets)
			Receive(socket->fd);
	}
	for (int i = 0; i < static_cast<int>(sockets.size()); ++i)
		EXPECT_EQ(CarriesShield(sockets[i]->fd), i < SHIELD_SOCKETS) << i;
	EXPECT_EQ(m_Console.warnings,
		"Quenchline: the kernel filter keeps track of " + std::to_string(SHIELD_SOCKETS) +
			" sockets at most; empty datagrams on any other are filtered in the plugin\n");
	g_KernelShield.Release();
	for (const auto &socket : sockets)
		EXPECT_TRUE(FilterOn(socket->fd).empty());
}

// qln_status at qln_kernel 0 is the listing as it always was; otherwise the kernel's lines
// follow the total, with the drop counters' rise since attaching.
TEST_F(KernelFilter, StatusAddsItsLinesOnlyWhileTheShieldCanAct)
{
	LoopbackSocket server(AF_INET);
	LoopbackSocket sender(AF_INET);
	qln_kernel.SetValue("1");
	Receive(server.fd);
	EXPECT_EQ(Status(), QlnStatusText(true, "", g_OffenderRegistry.BlockedPackets()) + QlnKernelStatusText(1, 1, 0));
	// Fewer than a flood's onset within one receive loop: all counted at 1 in 1.
	const int calm = static_cast<int>(SHIELD_EARLY_ARRIVALS) - 1;
	sender.SendEmpty(server, calm);
	EXPECT_TRUE(AllCounted(server.fd, calm));
	const std::string row = QlnStatusRow("127.0.0.1", calm);
	EXPECT_EQ(Status(), QlnStatusText(true, row, g_OffenderRegistry.BlockedPackets()) + QlnKernelStatusText(1, 1, 0));

	qln_enable.SetValue("0");
	Receive(server.fd);
	EXPECT_EQ(Status(), QlnStatusText(false, row, g_OffenderRegistry.BlockedPackets()));
	qln_kernel.SetValue("0");
	EXPECT_EQ(Status(), QlnStatusText(false, row, g_OffenderRegistry.BlockedPackets()));
}

// While N is above 1 the status says the counts are estimated, socket by socket.
TEST_F(KernelFilter, StatusSaysCountsAreEstimatedWhileASampleIsAboveOne)
{
	LoopbackSocket server(AF_INET);
	LoopbackSocket sender(AF_INET);
	qln_kernel.SetValue("1");
	Receive(server.fd);
	for (int burst = 0; burst < 1000 && SampleOn(server.fd) == 1; ++burst)
	{
		sender.SendEmpty(server, 100);
		Drain(server.fd);
	}
	const std::string status = Status();
	EXPECT_NE(status.find(KernelSampleText(server.fd, SampleOn(server.fd))), std::string::npos) << status;
}

// Switched on, the shield confirms once every socket has come round how many carry it.
TEST_F(KernelFilter, SwitchingOnConfirmsTheSocketsOnceSettled)
{
	LoopbackSocket first(AF_INET);
	LoopbackSocket second(AF_INET);
	qln_kernel.SetValue("1");
	for (int round = 0; round < 3; ++round)
	{
		Receive(first.fd);
		Receive(second.fd);
	}
	EXPECT_EQ(m_Console.messages, "qln_kernel: the kernel filter is on 2 sockets.\n");
}
} // namespace
