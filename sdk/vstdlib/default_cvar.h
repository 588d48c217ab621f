// vstdlib's own console-variable registry, which GetCVarIF hands out until the engine
// installs its own and again after SetCVarIF(NULL).
#ifndef VSTDLIB_DEFAULT_CVAR_H
#define VSTDLIB_DEFAULT_CVAR_H

class ICvar;

ICvar *VStdLib_DefaultCvar();

#endif // VSTDLIB_DEFAULT_CVAR_H
