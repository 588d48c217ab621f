// One line in addons/qln/log.txt under the game directory for each newly recorded sender.
#ifndef QUENCHLINE_ATTACKER_LOG_H
#define QUENCHLINE_ATTACKER_LOG_H

// Appends "[MM/DD/YY hh:mm:ss AM] Blocked a.b.c.d." with the local time, in one write. The
// folder is never created. The line is dropped silently without it, when the game
// directory fills its buffer (it may have been cut), and when log.txt is anything but a
// regular file reached without a link (log_file.h); a line cut short is taken off again.
void LogNewAttacker(unsigned int ip);

#endif // QUENCHLINE_ATTACKER_LOG_H
