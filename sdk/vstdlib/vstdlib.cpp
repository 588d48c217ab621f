// The vstdlib stand-in: hands out the console-variable interface that the engine installed.
#include <atomic>

#include "vstdlib/cvar.h"

namespace
{
std::atomic<ICvar *> s_pCvar{nullptr};
}

ICvar *GetCVarIF(void)
{
	return s_pCvar.load();
}

void SetCVarIF(ICvar *pCvar)
{
	s_pCvar.store(pCvar);
}
