// Opening the attacker log safely. Anyone who can write into the game folder (a panel or
// FTP user) can plant something at the log's path; the plugin must neither write through
// a link planted there nor stall the frame thread on a pipe or a device.
#ifndef QUENCHLINE_LOG_FILE_H
#define QUENCHLINE_LOG_FILE_H

#include <stddef.h>
#include <stdio.h>

// Opens the file pFileName in the folder pFolderName of the folder pAbovePath for appending
// one line of lineBytes bytes, in text mode, creating the file when missing. Links on the
// way to pAbovePath are followed as usual; beyond it only:
// - the folder, when it is a folder itself and no link to one;
// - the file, when it is a regular file with no other name (one link), reached without
//   following a link and without blocking;
// - and only while lineBytes more bytes fit within the process's file-size limit, where the
//   system has one.
// *pLength receives the file's length as opened. Null for anything else. One implementation
// per platform.
FILE *OpenLogForAppend(
	const char *pAbovePath, const char *pFolderName, const char *pFileName, size_t lineBytes, long long *pLength);

// Cuts the open file back to length, taking off a line that was only partly written.
void CutLogBack(FILE *pFile, long long length);

#endif // QUENCHLINE_LOG_FILE_H
