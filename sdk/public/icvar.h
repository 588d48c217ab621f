// The engine's console-variable interface, "VEngineCvar003" or "VEngineCvar004".
// Slot 5 registers one console item; slot 12 is told of every change of a variable's text.
#ifndef SDK_ICVAR_H
#define SDK_ICVAR_H

#include "platform.h"

class ConCommandBase;
class ConVar;

#define VENGINE_CVAR_INTERFACE_VERSION_003 "VEngineCvar003"
#define VENGINE_CVAR_INTERFACE_VERSION_004 "VEngineCvar004"

class ICvar
{
public:
	RESERVED_SLOT(0) RESERVED_SLOT(1) RESERVED_SLOT(2) RESERVED_SLOT(3) RESERVED_SLOT(4)
	virtual void SDK_THISCALL RegisterConCommandBase(ConCommandBase *pCommandBase) = 0; // slot 5
	RESERVED_SLOT(6) RESERVED_SLOT(7) RESERVED_SLOT(8) RESERVED_SLOT(9) RESERVED_SLOT(10)
	RESERVED_SLOT(11)
	virtual void SDK_THISCALL CallGlobalChangeCallbacks(ConVar *pVar, const char *pOldString) = 0; // slot 12

protected:
	~ICvar() {}
};

#endif // SDK_ICVAR_H
