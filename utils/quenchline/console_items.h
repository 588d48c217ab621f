// The operator's whole interface: two switches and three commands.
#ifndef QUENCHLINE_CONSOLE_ITEMS_H
#define QUENCHLINE_CONSOLE_ITEMS_H

#include "tier1/convar.h"

// Filtering is on while its value is not 0.
extern ConVar qln_enable;
// New senders are logged while its value is not 0.
extern ConVar qln_log;
extern ConCommand qln_status;
extern ConCommand qln_version;
extern ConCommand qln_reset;

// All five, newest first, the order in which the module's list first holds them.
const int CONSOLE_ITEM_COUNT = 5;
extern ConCommandBase *const g_pConsoleItems[CONSOLE_ITEM_COUNT];

// Whether the command client the engine last reported may run the plugin's commands:
// on a dedicated server only the console, otherwise the console and the host player.
bool ConsoleAccessAllowed();

#endif // QUENCHLINE_CONSOLE_ITEMS_H
