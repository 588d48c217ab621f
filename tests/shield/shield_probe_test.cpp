// The probe of the kernel's sampling on a real socket on loopback: the shield's program for
// N = 1 passes the empty datagram on this kernel; the same program whose draw reads past the
// datagram, as a kernel before 3.14 runs it, drops it.
#include <errno.h>

#include <vector>

#include <gtest/gtest.h>

#include "shield_probe.h"
#include "shield_program.h"

namespace
{
std::vector<sock_filter> PlainProgramForOne()
{
	std::vector<sock_filter> program(SHIELD_PROGRAM_LENGTH);
	BuildShieldProgram(1, program.data());
	return program;
}

TEST(ShieldProbe, ThisKernelRunsTheShieldsDraw)
{
	const std::vector<sock_filter> program = PlainProgramForOne();
	errno = EAGAIN;
	EXPECT_EQ(ProbeEmptyDatagram(program.data(), static_cast<int>(program.size())), SHIELD_PROBE_PASSES);
	EXPECT_EQ(errno, EAGAIN);
}

TEST(ShieldProbe, ADrawThatReadsPastTheDatagramIsFoundToDropIt)
{
	std::vector<sock_filter> program = PlainProgramForOne();
	bool bReplaced = false;
	for (sock_filter &instruction : program)
	{
		if (instruction.code == (BPF_LD | BPF_W | BPF_ABS) &&
			instruction.k == static_cast<unsigned int>(SKF_AD_OFF + SKF_AD_RANDOM))
		{
			// An older kernel knows no such extension: an ordinary load, out of the datagram.
			instruction.k = 0xFFFF;
			bReplaced = true;
		}
	}
	ASSERT_TRUE(bReplaced);
	EXPECT_EQ(ProbeEmptyDatagram(program.data(), static_cast<int>(program.size())), SHIELD_PROBE_DROPS);
}
} // namespace
