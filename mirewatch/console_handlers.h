// What the console items mire_enable and mire_status do.
#ifndef MIREWATCH_CONSOLE_HANDLERS_H
#define MIREWATCH_CONSOLE_HANDLERS_H

class ConVar;

// Change callback of mire_enable: an integer value of exactly 1 installs the hook, any
// other removes it; setting the text it already had does nothing.
void OnEnableChanged(ConVar *var, const char *pOldString);

// Handler of mire_status: the hook state, then one row per sender in first-seen order, and
// once the list is full or a sender could not be recorded, the datagrams left unrecorded.
void PrintStatus();

#endif // MIREWATCH_CONSOLE_HANDLERS_H
