// The engine's record/playback table: the function pointers through which the engine
// makes its system calls. The modules take over the receive slot (11); the testbed and the
// tests also use the local-time slot (23).
#ifndef TIER0_VCR_H
#define TIER0_VCR_H

#include <stddef.h>

#include "tier0_api.h"

struct sockaddr;
struct tm;
struct tagMSG;
struct tagPOINT;
class IVCRHelpers;
class IVCRTrace;

typedef unsigned char uint8;
typedef unsigned int uint32;

enum VCRMode
{
	VCR_Disabled = 0,
	VCR_Record,
	VCR_Playback
};

typedef int (*VCRReceiveFn)(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen);
typedef void (*VCRLocalTimeFn)(struct tm *today);

enum
{
	VCR_SLOT_RECEIVE = 11,
	VCR_SLOT_LOCAL_TIME = 23,
	VCR_SLOT_COUNT = 38
};

// Plain C function pointers, one per entry.
struct VCR_t
{
	int (*Start)(const char *pFilename, bool bRecord, IVCRHelpers *pHelpers);
	void (*End)();
	IVCRTrace *(*GetVCRTraceInterface)();
	VCRMode (*GetMode)();
	void (*SetEnabled)(int bEnabled);
	void (*SyncToken)(const char *pToken);
	double (*Hook_Sys_FloatTime)(double time);
	int (*Hook_PeekMessage)(struct tagMSG *msg, void *hWnd, unsigned int wMsgFilterMin, unsigned int wMsgFilterMax,
		unsigned int wRemoveMsg);
	void (*Hook_RecordGameMsg)(unsigned int uMsg, unsigned int wParam, long lParam);
	void (*Hook_RecordEndGameMsg)();
	bool (*Hook_PlaybackGameMsg)(unsigned int &uMsg, unsigned int &wParam, long &lParam);
	VCRReceiveFn Hook_recvfrom; // 11
	void (*Hook_GetCursorPos)(struct tagPOINT *pt);
	void (*Hook_ScreenToClient)(void *hWnd, struct tagPOINT *pt);
	void (*Hook_Cmd_Exec)(char **f);
	char *(*Hook_GetCommandLine)();
	long (*Hook_RegOpenKeyEx)(
		void *hKey, const char *lpSubKey, unsigned long ulOptions, unsigned long samDesired, void *pHKey);
	long (*Hook_RegSetValueEx)(void *hKey, const char *lpValueName, unsigned long Reserved, unsigned long dwType,
		const uint8 *lpData, unsigned long cbData);
	long (*Hook_RegQueryValueEx)(void *hKey, const char *lpValueName, unsigned long *lpReserved, unsigned long *lpType,
		uint8 *lpData, unsigned long *lpcbData);
	long (*Hook_RegCreateKeyEx)(void *hKey, const char *lpSubKey, unsigned long Reserved, char *lpClass,
		unsigned long dwOptions, unsigned long samDesired, void *lpSecurityAttributes, void *phkResult,
		unsigned long *lpdwDisposition);
	void (*Hook_RegCloseKey)(void *hKey);
	int (*Hook_GetNumberOfConsoleInputEvents)(void *hInput, unsigned long *pNumEvents);
	int (*Hook_ReadConsoleInput)(void *hInput, void *pRecs, int nMaxRecs, unsigned long *pNumRead);
	VCRLocalTimeFn Hook_LocalTime; // 23
	short (*Hook_GetKeyState)(int nVirtKey);
	int (*Hook_recv)(int s, char *buf, int len, int flags);
	int (*Hook_send)(int s, const char *buf, int len, int flags);
	void (*GenericRecord)(const char *pEventName, const void *pData, int len);
	int (*GenericPlayback)(const char *pEventName, void *pOutData, int maxLen, bool bForceLenSame);
	void (*GenericValue)(const char *pEventName, void *pData, int maxLen);
	double (*GetPercentCompleted)();
	void *(*Hook_CreateThread)(void *lpThreadAttributes, unsigned long dwStackSize, void *lpStartAddress,
		void *lpParameter, unsigned long dwCreationFlags, unsigned long *lpThreadID);
	unsigned long (*Hook_WaitForSingleObject)(void *handle, unsigned long dwMilliseconds);
	void (*Hook_EnterCriticalSection)(void *pCS);
	void (*Hook_Time)(long *pTime);
	void (*GenericString)(const char *pEventName, const char *pString);
	void (*GenericValueVerify)(const char *pEventName, const void *pData, int maxLen);
	unsigned long (*Hook_WaitForMultipleObjects)(uint32 nHandles, const void **pHandles, int bWaitAll, uint32 timeout);
};

static_assert(offsetof(VCR_t, Hook_recvfrom) == VCR_SLOT_RECEIVE * sizeof(void *), "receive slot position");
static_assert(offsetof(VCR_t, Hook_LocalTime) == VCR_SLOT_LOCAL_TIME * sizeof(void *), "local-time slot position");
static_assert(sizeof(VCR_t) == VCR_SLOT_COUNT * sizeof(void *), "table size");

// Points at the table the engine uses. The engine (or a test) may point it elsewhere or
// change slots. In the stand-in, slot 11 starts as the OS's recvfrom and slot 23 as the C
// library's local time; the record/playback entries do nothing (no recording is ever made).
TIER0_API VCR_t *g_pVCR;

#endif // TIER0_VCR_H
