// The vstdlib stand-in: hands out the console-variable interface that the engine installed,
// or vstdlib's own.
#include <atomic>

#include "vstdlib/cvar.h"
#include "vstdlib/default_cvar.h"

namespace
{
std::atomic<ICvar *> s_pCvar{VStdLib_DefaultCvar()};
}

ICvar *GetCVarIF(void)
{
	return s_pCvar.load();
}

void SetCVarIF(ICvar *pCvar)
{
	s_pCvar.store(pCvar != nullptr ? pCvar : VStdLib_DefaultCvar());
}
