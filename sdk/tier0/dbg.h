// Console output of the engine. A host (or a test) captures it with SpewOutputFunc.
#ifndef TIER0_DBG_H
#define TIER0_DBG_H

#include "tier0_api.h"

enum SpewType_t
{
	SPEW_MESSAGE = 0,
	SPEW_WARNING = 1
};

// Receives each formatted text. Without one installed, messages go to stdout and
// warnings to stderr.
typedef void (*SpewOutputFn)(SpewType_t type, const char *pText);

TIER0_API void Msg(const char *pMsg, ...) __attribute__((format(printf, 1, 2)));
TIER0_API void Warning(const char *pMsg, ...) __attribute__((format(printf, 1, 2)));
TIER0_API void SpewOutputFunc(SpewOutputFn func);

#endif // TIER0_DBG_H
