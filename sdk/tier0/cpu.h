// Processor query, used by the math library to decide which vector instructions it may use.
#ifndef TIER0_CPU_H
#define TIER0_CPU_H

#include "tier0_api.h"

struct CPUInformation
{
	int m_Size; // sizeof(CPUInformation) as tier0 filled it in: 24 on Windows, 20 on 32-bit Linux

	// One bit each, from the least significant bit of the byte at offset 4.
	bool m_bRDTSC : 1;
	bool m_bCMOV : 1;
	bool m_bFCMOV : 1;
	bool m_bSSE : 1;
	bool m_bSSE2 : 1;
	bool m_b3DNow : 1;
	bool m_bMMX : 1;
	bool m_bHT : 1;

	unsigned char m_nLogicalProcessors;
	unsigned char m_nPhysicalProcessors;

	long long m_Speed;     // cycles per second
	char *m_szProcessorID; // the processor's vendor string
};

// The same object every call, filled in at the first. A reference returned with C linkage,
// as the real export has it; clang warns about that form.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
TIER0_API const CPUInformation &GetCPUInformation(void);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

#endif // TIER0_CPU_H
