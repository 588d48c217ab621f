// One line in log.txt of the log folder (QUENCHLINE_LOG_DIR, addons/qln) under the game
// directory for each newly recorded sender.
#ifndef QUENCHLINE_ATTACKER_LOG_H
#define QUENCHLINE_ATTACKER_LOG_H

// Appends "[MM/DD/YY hh:mm:ss AM] Blocked a.b.c.d." with the local time, in one write. The
// folder is never created. The line is dropped silently without it, without a local time
// in range, when the game directory fills its buffer (it may have been cut), and when the
// folder or log.txt is anything log_file.h does not open; a line cut short is taken off
// again.
void LogNewAttacker(unsigned int ip);

#endif // QUENCHLINE_ATTACKER_LOG_H
