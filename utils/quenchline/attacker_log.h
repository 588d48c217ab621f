// One line in addons/qln/log.txt under the game directory for each newly recorded sender.
#ifndef QUENCHLINE_ATTACKER_LOG_H
#define QUENCHLINE_ATTACKER_LOG_H

// Appends "[MM/DD/YY hh:mm:ss AM] Blocked a.b.c.d." with the local time. The folder is
// never created: without it, or when the file cannot be opened, the line is dropped silently.
void LogNewAttacker(unsigned int ip);

#endif // QUENCHLINE_ATTACKER_LOG_H
