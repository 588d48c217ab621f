// The operator's whole interface: three switches and four commands.
#ifndef QUENCHLINE_CONSOLE_ITEMS_H
#define QUENCHLINE_CONSOLE_ITEMS_H

#include "tier1/convar.h"

// Filtering is on while its value is not 0.
extern ConVar qln_enable;
// New senders are logged while its value is not 0.
extern ConVar qln_log;
// While not 0, and filtering is on, empty datagrams are dropped in the system's kernel
// where it can (kernel_filter.h).
extern ConVar qln_kernel;
extern ConCommand qln_status;
extern ConCommand qln_version;
extern ConCommand qln_reset;
// The registry's size, the rates and the senders with the highest counts.
extern ConCommand qln_top;

// All seven, newest first, the order in which the module's list first holds them.
const int CONSOLE_ITEM_COUNT = 7;
extern ConCommandBase *const g_pConsoleItems[CONSOLE_ITEM_COUNT];

// Whether the command client the engine last reported may run the plugin's commands:
// on a dedicated server only the console, otherwise the console and the host player.
bool ConsoleAccessAllowed();

#endif // QUENCHLINE_CONSOLE_ITEMS_H
