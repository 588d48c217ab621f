// Hands the module's console items to the engine once.
#ifndef QUENCHLINE_CONSOLE_REGISTRATION_H
#define QUENCHLINE_CONSOLE_REGISTRATION_H

#include "icvar.h"
#include "interface.h"
#include "tier1/convar.h"

// Set on every registered item; the engine knows the plugin's items by it.
#define FCVAR_PLUGIN_ITEM 0x40000

// The engine's "VEngineCvar003", or null when the engine does not offer it.
extern ICvar *g_pEngineCvar;

class CPluginConVarAccessor : public IConCommandBaseAccessor
{
public:
	// Marks the item as the plugin's, cuts it from the module's list and registers it.
	bool SDK_THISCALL RegisterConCommandBase(ConCommandBase *pCommandBase) override;
};

// Registers every item not yet registered, newest first, through "VEngineCvar003", and
// after NoteConsoleItemsDropped every item once more. Without that interface nothing is
// registered, silently.
void RegisterConsoleItems(CreateInterfaceFn interfaceFactory);

// A host that unloads the library takes its items out of its lists first. When the library
// stays in memory all the same (pinned), its items are marked registered but the engine no
// longer knows them: the next RegisterConsoleItems hands them over again.
void NoteConsoleItemsDropped();

#endif // QUENCHLINE_CONSOLE_REGISTRATION_H
