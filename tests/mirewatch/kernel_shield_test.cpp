// mirewatch_mm's kernel shield on real UDP sockets on loopback, received through
// CountReceive over the system's own receive.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "counter_fixture.h"
#include "kernel_shield_texts.h"
#include "loopback_socket.h"
#include "shield_program.h"
#include "shield_setting.h"
#include "tier1/convar.h"

namespace
{
using Lines = std::vector<std::string>;

class MireKernel : public CounterTest
{
protected:
	void SetUp() override
	{
		CounterTest::SetUp();
		RemoveHook();
		GiveBackReceiveSlot(g_pfnTier0Receive);
		InstallHook();
		host.trace.clear();
	}
	void TearDown() override
	{
		m_Kernel.SetValue("0");
		CounterTest::TearDown();
	}

	int Receive(int fd)
	{
		char buffer[2048];
		sockaddr_storage from;
		int fromLength = sizeof(from);
		return CountReceive(fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
	}
	void Drain(int fd)
	{
		while (Receive(fd) >= 0)
		{
		}
	}
	// The packets counted against 127.0.0.1, 0 before its record.
	static long long Counted()
	{
		for (size_t i = 0; i < g_AttackerList.Count(); ++i)
		{
			if (g_AttackerList.Get(i).address == PackAddress(127, 0, 0, 1))
				return g_AttackerList.Get(i).packets;
		}
		return 0;
	}
	std::vector<std::string> Status()
	{
		host.trace.clear();
		PrintStatus();
		return host.trace;
	}

	// With the other module's program (1 in 16) attached by hand: 2000 empty datagrams in
	// bursts, received through the module, and its status.
	void ExpectEstimateBeneath(const Program &other)
	{
		LoopbackSocket server(AF_INET);
		LoopbackSocket sender(AF_INET);
		Attach(server.fd, other);
		Receive(server.fd);
		for (int burst = 0; burst < 20; ++burst)
		{
			sender.SendEmpty(server, 100);
			Drain(server.fd);
		}
		EXPECT_EQ(Counted() % 16, 0);
		EXPECT_NEAR(Counted(), 2000, 7 * std::sqrt(2000 * 15.0));
		const std::vector<std::string> status = Status();
		ASSERT_EQ(status.size(), 6u);
		EXPECT_EQ(status[4], "ConPrint " + KernelStatusText(1, 0, Drops(server.fd)));
		EXPECT_EQ(status[5], "ConPrint " + KernelSampleText(server.fd, 16));
		EXPECT_TRUE(SameProgram(FilterOn(server.fd), other));
	}

	// Made as mirewatch_mm's load makes it, with its callback: the module's own item is the
	// host's once registered, and this test needs one of its own.
	ConVar m_Kernel{"mire_kernel_test", "0", FCVAR_NONE, "", OnKernelChanged};
};

// At mire_kernel 0 with no program on the socket, every empty datagram counts one, as it
// always has, and the status has no line of the shield's.
TEST_F(MireKernel, OffWithoutAProgramCountsEachEmptyDatagramOnce)
{
	LoopbackSocket server(AF_INET);
	LoopbackSocket sender(AF_INET);
	for (int burst = 0; burst < 10; ++burst)
	{
		sender.SendEmpty(server, 100);
		Drain(server.fd);
	}
	EXPECT_EQ(Counted(), 1000);
	EXPECT_TRUE(FilterOn(server.fd).empty());
	EXPECT_EQ(Status(), (Lines{kEnableLine, kHeaderLine, RowLine("127.0.0.1", 1000), kFooterLine}));
}

// Beneath quenchline's program (attached here by hand, 1 in 16) every empty datagram that
// passes counts 16: the counts estimate the flood. 2000 sent, variance 2000 * 15: the bounds
// 7 standard deviations (1212) either way fail falsely less than once in 10^11. The status
// says the counts are estimated; the program stays at mire_kernel 0 as it is not the
// module's.
TEST_F(MireKernel, BeneathTheOtherModulesProgramCountsTheEstimate)
{
	Program other(SHIELD_PROGRAM_LENGTH);
	BuildShieldProgram(16, other.data());
	ExpectEstimateBeneath(other);
}

// Beneath quenchline's attack program, whose players do not include the sender, it is the
// same: N read from the program, the counts weighted by it, nothing said.
TEST_F(MireKernel, BeneathTheOtherModulesAttackProgramCountsTheEstimate)
{
	const PlayerEndpoint players[] = {{0xC0000207u, 27005}, {0xC0000208u, 27005}};
	Program other(SHIELD_MAX_PROGRAM_LENGTH);
	other.resize(static_cast<size_t>(BuildAttackProgram(16, 64, players, 2, other.data())));
	ExpectEstimateBeneath(other);
}

// mire_kernel 1 puts the module's own program on, which rises under bursts faster than the
// budget, confirms once settled, comes off at mire_enable's removal and at 0, and says nothing
// else.
TEST_F(MireKernel, OnAttachesItsOwnProgramThatFollowsTheFloodAndComesOffAgain)
{
	LoopbackSocket server(AF_INET);
	LoopbackSocket sender(AF_INET);
	m_Kernel.SetValue("1");
	Receive(server.fd);
	Receive(server.fd);
	EXPECT_EQ(host.trace, Lines{"ConPrint mire_kernel_test: the kernel filter is on 1 sockets.\n"});
	EXPECT_EQ(SampleOn(server.fd), 1u);
	// Bursts sent whole before they are received come faster than the budget on any machine.
	for (int burst = 0; burst < 1000 && SampleOn(server.fd) == 1; ++burst)
	{
		sender.SendEmpty(server, 100);
		Drain(server.fd);
	}
	EXPECT_GT(SampleOn(server.fd), 1u);
	const std::vector<std::string> status = Status();
	ASSERT_GE(status.size(), 5u);
	EXPECT_EQ(status[4].rfind("ConPrint Kernel filter on 1 sockets, 1 of them attached by this module", 0), 0u);

	RemoveHook();
	EXPECT_TRUE(FilterOn(server.fd).empty());
	InstallHook();
	Receive(server.fd);
	EXPECT_EQ(SampleOn(server.fd), 1u);
	m_Kernel.SetValue("0");
	Receive(server.fd);
	EXPECT_TRUE(FilterOn(server.fd).empty());
	// Only the exact value 1 switches it on, as with mire_enable.
	m_Kernel.SetValue("2");
	Receive(server.fd);
	EXPECT_TRUE(FilterOn(server.fd).empty());
}
} // namespace
