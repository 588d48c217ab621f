// Opening the attacker log safely. Anyone who can write into the game folder (a panel or
// FTP user) can plant something at the log's path; the plugin must neither write through
// a link planted there nor stall the frame thread on a pipe or a device.
#ifndef QUENCHLINE_LOG_FILE_H
#define QUENCHLINE_LOG_FILE_H

#include <stddef.h>
#include <stdio.h>

// What became of one line of the log: written, or why it was dropped.
enum LogLineResult
{
	LOG_LINE_WRITTEN,
	LOG_LINE_NO_FOLDER,       // the log's folder, or one above it, does not exist or is no folder
	LOG_LINE_LINK,            // the log's folder or the file is a link
	LOG_LINE_OTHER_NAME,      // the file has another name too (more than one link)
	LOG_LINE_NO_PERMISSION,   // the system refused access
	LOG_LINE_FILE_SIZE_LIMIT, // the line would take the file past the process's file-size limit
	LOG_LINE_NOT_REGULAR,     // the file is a folder, a pipe or a device
	LOG_LINE_CANNOT_OPEN,     // any other reason the file did not open
	LOG_LINE_CUT_SHORT,       // the write failed (a full disk); the part written is taken off
	LOG_LINE_NO_GAME_DIR,     // no engine server, or a game directory that fills its buffer
	LOG_LINE_NO_LOCAL_TIME    // the engine gave no local time in range
};

// Opens the file pFileName in the folder pFolderName of the folder pAbovePath for appending
// one line of lineBytes bytes, in text mode, creating the file when missing. Links on the
// way to pAbovePath are followed as usual; beyond it only:
// - the folder, when it is a folder itself and no link to one;
// - the file, when it is a regular file with no other name (one link), reached without
//   following a link and without blocking;
// - and only while lineBytes more bytes fit within the process's file-size limit, where the
//   system has one.
// On LOG_LINE_WRITTEN, *ppFile receives the open file and *pLength its length as opened;
// anything else is the reason it was not opened, with *ppFile null. One implementation per
// platform.
LogLineResult OpenLogForAppend(const char *pAbovePath, const char *pFolderName, const char *pFileName, size_t lineBytes,
	FILE **ppFile, long long *pLength);

// Cuts the open file back to length, taking off a line that was only partly written.
void CutLogBack(FILE *pFile, long long length);

#endif // QUENCHLINE_LOG_FILE_H
