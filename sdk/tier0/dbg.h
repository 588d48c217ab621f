// Console output of the engine. A host (or a test) captures it with SpewOutputFunc.
#ifndef TIER0_DBG_H
#define TIER0_DBG_H

#include "tier0_api.h"

enum SpewType_t
{
	SPEW_MESSAGE = 0,
	SPEW_WARNING,
	SPEW_ASSERT,
	SPEW_ERROR,
	SPEW_LOG,

	SPEW_TYPE_COUNT
};

// What the output function asks tier0 to do after the text.
enum SpewRetval_t
{
	SPEW_DEBUGGER = 0,
	SPEW_CONTINUE,
	SPEW_ABORT // ends the process
};

// Receives each formatted text. Without one installed, messages go to stdout and
// warnings to stderr.
typedef SpewRetval_t (*SpewOutputFunc_t)(SpewType_t spewType, const char *pMsg);

TIER0_API void Msg(const char *pMsg, ...) __attribute__((format(printf, 1, 2)));
TIER0_API void Warning(const char *pMsg, ...) __attribute__((format(printf, 1, 2)));
TIER0_API void SpewOutputFunc(SpewOutputFunc_t func);

#endif // TIER0_DBG_H
