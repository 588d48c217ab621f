// One line in log.txt of the log folder (QUENCHLINE_LOG_DIR, addons/qln) under the game
// directory for each newly recorded sender.
#ifndef QUENCHLINE_ATTACKER_LOG_H
#define QUENCHLINE_ATTACKER_LOG_H

#include "log_file.h"

// Appends "[MM/DD/YY hh:mm:ss AM] Blocked a.b.c.d." with the local time, in one write, and
// returns what became of the line; it prints nothing itself. The folder is never created.
// The line is dropped without it, without a local time in range, when the game directory
// fills its buffer (it may have been cut), and when the folder or log.txt is anything
// log_file.h does not open; a line cut short is taken off again.
LogLineResult LogNewAttacker(unsigned int ip);

// The operator hears of the first line dropped in a registry's lifetime, from one Clear of
// g_OffenderRegistry (plugin load, qln_reset) to the next: one Warning with the reason.
// TellIfDropped takes LogNewAttacker's result; ForgetDroppedLines starts a new lifetime.
void TellIfDropped(LogLineResult eResult);
void ForgetDroppedLines();

#endif // QUENCHLINE_ATTACKER_LOG_H
