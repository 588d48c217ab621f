// The operator's whole interface: four switches and four commands.
#ifndef QUENCHLINE_CONSOLE_ITEMS_H
#define QUENCHLINE_CONSOLE_ITEMS_H

#include "tier1/convar.h"

// Filtering is on while its value is not 0.
extern ConVar qln_enable;
// New senders are logged while its value is not 0.
extern ConVar qln_log;
// While not 0, and filtering is on, empty datagrams are dropped in the system's kernel
// where it can (shield_setting.h).
extern ConVar qln_kernel;
// While not 0, the players' addresses are kept for the kernel filter's attack mode
// (player_tracking.h).
extern ConVar qln_players;
extern ConCommand qln_status;
extern ConCommand qln_version;
extern ConCommand qln_reset;
// The registry's size, the rates and the senders with the highest counts.
extern ConCommand qln_top;

// All eight, newest first, the order in which the module's list first holds them.
const int CONSOLE_ITEM_COUNT = 8;
extern ConCommandBase *const g_pConsoleItems[CONSOLE_ITEM_COUNT];

// Whether the command client the engine last reported may run the plugin's commands:
// on a dedicated server only the console, otherwise the console and the host player.
bool ConsoleAccessAllowed();

#endif // QUENCHLINE_CONSOLE_ITEMS_H
