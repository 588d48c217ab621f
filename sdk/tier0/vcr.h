// The engine's record/playback table: the function pointers through which the engine
// makes its system calls. Only two slots have a role the modules rely on; the others are
// placeholders that keep those two at their fixed positions.
#ifndef TIER0_VCR_H
#define TIER0_VCR_H

#include <stddef.h>

#include "tier0_api.h"

struct sockaddr;
struct tm;

typedef int (*VCRReceiveFn)(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen);
typedef void (*VCRLocalTimeFn)(struct tm *today);
typedef void (*VCRPlaceholderFn)(void);

enum
{
	VCR_SLOT_RECEIVE = 11,
	VCR_SLOT_LOCAL_TIME = 23,
	VCR_SLOT_COUNT = 32
};

struct VCR_t
{
	VCRPlaceholderFn m_Reserved0[VCR_SLOT_RECEIVE];
	VCRReceiveFn Hook_recvfrom;
	VCRPlaceholderFn m_Reserved1[VCR_SLOT_LOCAL_TIME - VCR_SLOT_RECEIVE - 1];
	VCRLocalTimeFn Hook_LocalTime;
	VCRPlaceholderFn m_Reserved2[VCR_SLOT_COUNT - VCR_SLOT_LOCAL_TIME - 1];
};

static_assert(offsetof(VCR_t, Hook_recvfrom) == VCR_SLOT_RECEIVE * sizeof(void *), "receive slot position");
static_assert(offsetof(VCR_t, Hook_LocalTime) == VCR_SLOT_LOCAL_TIME * sizeof(void *), "local-time slot position");
static_assert(sizeof(VCR_t) == VCR_SLOT_COUNT * sizeof(void *), "table size");

// Points at the table the engine uses. The engine (or a test) may point it elsewhere or
// change slots; by default slot 11 is the OS's recvfrom and slot 23 the C library's local time.
TIER0_API VCR_t *g_pVCR;

// The table g_pVCR points to at start-up, with the defaults above; a host restores from it.
TIER0_API const VCR_t *VCR_GetDefaultTable(void);

#endif // TIER0_VCR_H
