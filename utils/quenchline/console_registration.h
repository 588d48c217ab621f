// Hands the module's console items to the engine: once a load, and again at the next load
// after a pinned unload, when the host has dropped them while the library stayed in memory.
#ifndef QUENCHLINE_CONSOLE_REGISTRATION_H
#define QUENCHLINE_CONSOLE_REGISTRATION_H

#include "icvar.h"
#include "interface.h"
#include "tier1/convar.h"

// The engine's "VEngineCvar003", or null when the engine does not offer it.
extern ICvar *g_pEngineCvar;

class CPluginConVarAccessor : public IConCommandBaseAccessor
{
public:
	// Marks the item as the plugin's (FCVAR_PLUGIN), cuts it from the module's list and
	// registers it.
	bool SDK_THISCALL RegisterConCommandBase(ConCommandBase *pCommandBase) override;
};

// Registers every item not yet registered, newest first, through "VEngineCvar003". Without
// that interface nothing is registered, silently.
void RegisterConsoleItems(CreateInterfaceFn interfaceFactory);

// A host that unloads the library takes its items out of its lists first and marks them
// unregistered. When the library stays in memory all the same (pinned), the next
// RegisterConsoleItems puts those items back in the module's list, each variable at its
// default text as at a fresh load, and hands them over again.
void NoteConsoleItemsDropped();

#endif // QUENCHLINE_CONSOLE_REGISTRATION_H
