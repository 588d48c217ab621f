#include "tier0/cpu.h"
#include "tier0/os.h"

namespace
{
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
	const int logical = Tier0_LogicalProcessorCount();
	info.m_nLogicalProcessors = static_cast<unsigned char>(logical > 255 ? 255 : logical);
	info.m_nPhysicalProcessors = info.m_nLogicalProcessors;
	info.m_bHT = false;
	return info;
}
} // namespace

const CPUInformation *GetCPUInformation(void)
{
	static const CPUInformation s_Info = QueryProcessor();
	return &s_Info;
}
