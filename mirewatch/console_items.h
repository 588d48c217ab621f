// Everything of mirewatch_mm that the console sees: the items mire_kernel, mire_version,
// mire_status, mire_enable and mire_top with what they do, and switching the hook with its
// message. All its text goes out through the host (g_pHostApi).
#ifndef MIREWATCH_CONSOLE_ITEMS_H
#define MIREWATCH_CONSOLE_ITEMS_H

class ConVar;

// Makes the items on the heap, mire_top, mire_kernel, mire_version, mire_status and
// mire_enable in this order; they are the host's from then on and are never freed here. One
// that cannot be allocated is left out; the plugin works without it. mire_top prints the
// list's size, the rates of counted empty datagrams and the senders with the highest counts.
void CreateConsoleItems();

// The only way to switch counting: they enable and disable CountReceive's link
// (receive_chain_link.h), and each prints its message only when it switches. RemoveHook also
// takes the shield programs the counter attached off.
void InstallHook();
void RemoveHook();

// Prints the hook's state in the words InstallHook and RemoveHook use.
void PrintHookState();

// Change callback of mire_enable: an integer value of exactly 1 installs the hook, any
// other removes it; setting the text it already had does nothing.
void OnEnableChanged(ConVar *var, const char *pOldString);

// Handler of mire_status: the hook state, then one row per sender in first-seen order, and
// once the list is full or a sender could not be recorded, the datagrams left unrecorded;
// then, while the counter knows another module took it out of the receive path, a line
// that says so; last the kernel shield's lines (shield_setting.h).
void PrintStatus();

#endif // MIREWATCH_CONSOLE_ITEMS_H
