// The engine's global variables shared by server and client code. No virtuals: the same
// layout on both ABIs, 44 bytes on the 32-bit hosts.
#ifndef SDK_GLOBALVARS_BASE_H
#define SDK_GLOBALVARS_BASE_H

class CSaveRestoreData;

class CGlobalVarsBase
{
public:
	float realtime;              // 0
	int framecount;              // 4
	float absoluteframetime;     // 8
	float curtime;               // 12
	float frametime;             // 16
	int maxClients;              // 20: client indexes run from 1 to this
	int tickcount;               // 24
	float interval_per_tick;     // 28
	float interpolation_amount;  // 32
	CSaveRestoreData *pSaveData; // 36
	bool m_bClient;              // 40
};

#endif // SDK_GLOBALVARS_BASE_H
