// Processor query, used by the math library to decide which vector instructions it may use.
#ifndef TIER0_CPU_H
#define TIER0_CPU_H

#include "tier0_api.h"

struct CPUInformation
{
	int m_Size; // sizeof(CPUInformation), for forward compatibility
	bool m_bRDTSC;
	bool m_bCMOV;
	bool m_bFCMOV;
	bool m_bSSE;
	bool m_bSSE2;
	bool m_b3DNow;
	bool m_bMMX;
	bool m_bHT;
	unsigned char m_nLogicalProcessors;
	unsigned char m_nPhysicalProcessors;
};

TIER0_API const CPUInformation *GetCPUInformation(void);

#endif // TIER0_CPU_H
