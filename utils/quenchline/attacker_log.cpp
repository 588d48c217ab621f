#include <stdio.h>
#include <string.h>
#include <time.h>

#include "attacker_log.h"
#include "eiface.h"
#include "log_file.h"
#include "platform_sockets.h"
#include "server_plugin.h"
#include "tier0/dbg.h"
#include "tier0/vcr.h"
#include "version.h"

namespace
{
const int GAME_DIR_SIZE = 256;
const int LOG_PATH_SIZE = 512;
// One array, so that a pointer into it can be measured against its start.
const char LOG_DIR[] = QUENCHLINE_LOG_DIR;
const char LOG_FILE_NAME[] = "log.txt";
// Larger than the longest line, "[12/31/99 12:59:59 PM] Blocked 255.255.255.255.\n" (48
// bytes, 49 with its zero).
const int LINE_SIZE = 64;
// The stream's own buffer: over twice the longest line with a carriage return (49 bytes).
const int LOG_BUFFER_SIZE = 128;

// True when every field the line prints lies in its range, so that each prints in two
// digits and the month's + 1 cannot overflow.
bool IsPrintableTime(const struct tm &time)
{
	return time.tm_mon >= 0 && time.tm_mon <= 11 && time.tm_mday >= 1 && time.tm_mday <= 31 && time.tm_year >= 0 &&
		time.tm_hour >= 0 && time.tm_hour <= 23 && time.tm_min >= 0 && time.tm_min <= 59 && time.tm_sec >= 0 &&
		time.tm_sec <= 60;
}

// The line for the local time, "[MM/DD/YY hh:mm:ss AM] Blocked a.b.c.d.\n". A real engine
// always fills the local-time slot; without it, or with a time out of range, there is no
// line rather than a crash inside the engine.
bool FormatLine(unsigned int ip, char (&line)[LINE_SIZE])
{
	if (g_pVCR->Hook_LocalTime == nullptr)
		return false;
	struct tm now;
	memset(&now, 0, sizeof(now));
	g_pVCR->Hook_LocalTime(&now);
	if (!IsPrintableTime(now))
		return false;
	const int hour12 = now.tm_hour % 12 == 0 ? 12 : now.tm_hour % 12;
	struct in_addr address;
	address.s_addr = ip;
	snprintf(line, sizeof(line), "[%02d/%02d/%02d %02d:%02d:%02d %s] Blocked %s.\n", now.tm_mon + 1, now.tm_mday,
		now.tm_year % 100, hour12, now.tm_min, now.tm_sec, now.tm_hour <= 11 ? "AM" : "PM", inet_ntoa(address));
	return true;
}

// The module's own part of the path is written with forward slashes. On Windows the engine
// may report either separator, and both become a backslash; on Linux a backslash is part of
// a name, so the game directory stays as the engine reports it.
void UsePlatformSeparators(char *pPath)
{
	for (char *p = pPath; *p != '\0'; ++p)
	{
		if (*p == '/')
			*p = PLATFORM_PATH_SEPARATOR;
	}
}

// The log folder's own name, after the last slash of its path (the build checks that it has
// one): "qln" of "addons/qln".
const char *LogFolderName()
{
	return strrchr(LOG_DIR, '/') + 1;
}

// The folder that holds the log's folder: the game directory and the log folder's path up
// to its own name ("<game dir>/addons").
bool LogFolderParent(char (&path)[LOG_PATH_SIZE])
{
	// The engine server is missing only after a failed plugin load; no directory, no line.
	if (g_pEngineServer == nullptr)
		return false;
	char gameDir[GAME_DIR_SIZE];
	gameDir[0] = '\0';
	g_pEngineServer->GetGameDir(gameDir, sizeof(gameDir));
	// The engine is trusted for the length, not for the terminating zero. A directory that
	// fills the buffer may have been cut, and the cut path would name another folder.
	gameDir[sizeof(gameDir) - 1] = '\0';
	if (strlen(gameDir) >= sizeof(gameDir) - 1)
		return false;
	const int parentLength = static_cast<int>(LogFolderName() - 1 - LOG_DIR);
	snprintf(path, sizeof(path), "%s/%.*s", gameDir, parentLength, LOG_DIR);
	UsePlatformSeparators(path);
	return true;
}

// A line has been dropped since the registry was last cleared, and the operator was told.
bool g_bDroppedLineTold = false;

const char *DropReasonText(LogLineResult eResult)
{
	switch (eResult)
	{
	case LOG_LINE_NO_FOLDER:
		return "the folder " QUENCHLINE_LOG_DIR " does not exist under the game directory";
	case LOG_LINE_LINK:
		return QUENCHLINE_LOG_DIR " or its log.txt is a link";
	case LOG_LINE_OTHER_NAME:
		return QUENCHLINE_LOG_DIR "/log.txt has another name too (more than one link)";
	case LOG_LINE_NO_PERMISSION:
		return "the server has no permission to write " QUENCHLINE_LOG_DIR "/log.txt";
	case LOG_LINE_FILE_SIZE_LIMIT:
		return QUENCHLINE_LOG_DIR "/log.txt has reached the server's file-size limit";
	case LOG_LINE_NOT_REGULAR:
		return QUENCHLINE_LOG_DIR "/log.txt is not a regular file";
	case LOG_LINE_CUT_SHORT:
		return "the line could not be written whole (is the disk full?)";
	case LOG_LINE_NO_GAME_DIR:
		return "the engine gave no usable game directory";
	case LOG_LINE_NO_LOCAL_TIME:
		return "the engine gave no local time";
	case LOG_LINE_CANNOT_OPEN:
	case LOG_LINE_WRITTEN:
		break;
	}
	return QUENCHLINE_LOG_DIR "/log.txt cannot be opened";
}
} // namespace

void TellIfDropped(LogLineResult eResult)
{
	if (eResult == LOG_LINE_WRITTEN || g_bDroppedLineTold)
		return;
	g_bDroppedLineTold = true;
	Warning("Quenchline: a log line was dropped: %s. Lines dropped later go untold until qln_reset or the next plugin "
			"load.\n",
		DropReasonText(eResult));
}

void ForgetDroppedLines()
{
	g_bDroppedLineTold = false;
}

LogLineResult LogNewAttacker(unsigned int ip)
{
	char line[LINE_SIZE];
	char folderParent[LOG_PATH_SIZE];
	if (!FormatLine(ip, line))
		return LOG_LINE_NO_LOCAL_TIME;
	if (!LogFolderParent(folderParent))
		return LOG_LINE_NO_GAME_DIR;
	const size_t lineBytes = strlen(line);
	long long length = 0;
	FILE *pFile = nullptr;
	const LogLineResult eOpened =
		OpenLogForAppend(folderParent, LogFolderName(), LOG_FILE_NAME, lineBytes, &pFile, &length);
	if (eOpened != LOG_LINE_WRITTEN)
		return eOpened;
	// The line goes out in the one write of the flush, from a buffer of its own larger than
	// it. A line cut short there (a full disk) is taken off again, so that the next line
	// does not run on from its fragment; the C library empties the buffer after a failed
	// write too, so the close writes nothing more.
	char buffer[LOG_BUFFER_SIZE];
	setvbuf(pFile, buffer, _IOFBF, sizeof(buffer));
	LogLineResult eResult = LOG_LINE_WRITTEN;
	if (fwrite(line, 1, lineBytes, pFile) != lineBytes || fflush(pFile) != 0)
	{
		CutLogBack(pFile, length);
		eResult = LOG_LINE_CUT_SHORT;
	}
	fclose(pFile);
	return eResult;
}
