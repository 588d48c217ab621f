/*
 * Fills one CPUInformation at the first query and returns that same object on later calls. The
 * feature bits come from the compiler's processor checks, the processor count from tier0's
 * operating system layer, and the speed from timing the time-stamp counter. The vendor text sits
 * in a static buffer that the structure points into, so it outlives the query.
 */
#include <chrono>
#include <cpuid.h>
#include <string.h>
#include <x86intrin.h>

#include "tier0/cpu.h"
#include "tier0/os.h"

namespace
{
char s_szVendor[13];

// Time-stamp counter ticks per second, over a short busy wait at the first query.
long long MeasureSpeed()
{
	using Clock = std::chrono::steady_clock;
	const Clock::time_point start = Clock::now();
	const unsigned long long ticksStart = __rdtsc();
	while (Clock::now() - start < std::chrono::milliseconds(2))
	{
	}
	const unsigned long long ticks = __rdtsc() - ticksStart;
	const long long nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
	// For example, 6000000 ticks over 2000000 ns give 3000000000 ticks per second.
	return nanoseconds > 0 ? static_cast<long long>(ticks * 1000000000.0 / nanoseconds) : 0;
}

void ReadVendor()
{
	unsigned int highest = 0, ebx = 0, ecx = 0, edx = 0;
	if (__get_cpuid(0, &highest, &ebx, &ecx, &edx))
	{
		// CPUID leaf 0 spells the vendor in the order EBX, EDX, ECX.
		memcpy(s_szVendor + 0, &ebx, 4);
		memcpy(s_szVendor + 4, &edx, 4);
		memcpy(s_szVendor + 8, &ecx, 4);
	}
	s_szVendor[12] = '\0';
}

CPUInformation QueryProcessor()
{
	CPUInformation info = {};
	info.m_Size = sizeof(CPUInformation);
	__builtin_cpu_init();
	info.m_bRDTSC = true;
	info.m_bCMOV = __builtin_cpu_supports("cmov");
	info.m_bFCMOV = info.m_bCMOV;
	info.m_bSSE = __builtin_cpu_supports("sse");
	info.m_bSSE2 = __builtin_cpu_supports("sse2");
	info.m_b3DNow = false; // no processor of this century has it
	info.m_bMMX = __builtin_cpu_supports("mmx");
	info.m_bHT = false;
	const int logical = Tier0_LogicalProcessorCount();
	// The count is held at 255 because a plain cast would wrap: 300 would become 44.
	info.m_nLogicalProcessors = static_cast<unsigned char>(logical > 255 ? 255 : logical);
	info.m_nPhysicalProcessors = info.m_nLogicalProcessors;
	info.m_Speed = MeasureSpeed();
	ReadVendor();
	info.m_szProcessorID = s_szVendor;
	return info;
}
} // namespace

const CPUInformation &GetCPUInformation(void)
{
	static const CPUInformation s_Info = QueryProcessor();
	return s_Info;
}
