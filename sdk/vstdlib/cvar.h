// vstdlib's access to the engine's console-variable interface.
#ifndef VSTDLIB_CVAR_H
#define VSTDLIB_CVAR_H

#include "platform.h"

class ICvar;

#if defined(VSTDLIB_BUILDING_LIBRARY)
#define VSTDLIB_API extern "C" DLL_EXPORT_DECL
#else
#define VSTDLIB_API extern "C" DLL_IMPORT_DECL
#endif

// The console-variable interface installed with SetCVarIF, else vstdlib's own; never null.
VSTDLIB_API ICvar *GetCVarIF(void);
// Installs the engine's console-variable interface; null puts vstdlib's own back.
VSTDLIB_API void SetCVarIF(ICvar *pCvar);

#endif // VSTDLIB_CVAR_H
