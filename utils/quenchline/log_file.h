// Opening the attacker log safely. Anyone who can write into the game folder (a panel or
// FTP user) can plant something at the log's path; the plugin must neither write through
// a link planted there nor stall the frame thread on a pipe or a device.
#ifndef QUENCHLINE_LOG_FILE_H
#define QUENCHLINE_LOG_FILE_H

#include <stdio.h>

// Opens pPath for appending in text mode, creating it when missing, but only when it is a
// regular file reached without following a link at its last step and without blocking.
// *pLength receives the file's length as opened. Null for anything else. One
// implementation per platform.
FILE *OpenLogForAppend(const char *pPath, long long *pLength);

// Cuts the open file back to length, taking off a line that was only partly written.
void CutLogBack(FILE *pFile, long long length);

#endif // QUENCHLINE_LOG_FILE_H
