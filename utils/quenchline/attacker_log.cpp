#include <stdio.h>
#include <string.h>
#include <time.h>

#include "attacker_log.h"
#include "eiface.h"
#include "log_file.h"
#include "platform_sockets.h"
#include "server_plugin.h"
#include "tier0/vcr.h"

namespace
{
const int GAME_DIR_SIZE = 256;
const int LOG_PATH_SIZE = 512;
// Twice the longest line, "[12/31/99 12:59:59 PM] Blocked 255.255.255.255.\n" (49 bytes,
// 50 with a carriage return).
const int LOG_BUFFER_SIZE = 128;

// Both separators may come from the engine; the file system wants its own.
void UsePlatformSeparators(char *pPath)
{
	for (char *p = pPath; *p != '\0'; ++p)
	{
		if (*p == '/' || *p == '\\')
			*p = PLATFORM_PATH_SEPARATOR;
	}
}

bool LogFilePath(char (&path)[LOG_PATH_SIZE])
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
	snprintf(path, sizeof(path), "%s/addons/qln/log.txt", gameDir);
	UsePlatformSeparators(path);
	return true;
}
} // namespace

void LogNewAttacker(unsigned int ip)
{
	char path[LOG_PATH_SIZE];
	if (!LogFilePath(path))
		return;
	long long length = 0;
	FILE *pFile = OpenLogForAppend(path, &length);
	if (pFile == nullptr)
		return;

	struct tm now;
	memset(&now, 0, sizeof(now));
	g_pVCR->Hook_LocalTime(&now);
	const int hour12 = now.tm_hour % 12 == 0 ? 12 : now.tm_hour % 12;

	struct in_addr address;
	address.s_addr = ip;
	// The line gathers in a buffer of its own, larger than any line, and goes out in the one
	// write of the flush. A line cut short there (a full disk) is taken off again, so that
	// the next line does not run on from its fragment; the C library empties the buffer
	// after a failed write too, so the close writes nothing more.
	char buffer[LOG_BUFFER_SIZE];
	setvbuf(pFile, buffer, _IOFBF, sizeof(buffer));
	if (fprintf(pFile, "[%02d/%02d/%02d %02d:%02d:%02d %s] Blocked %s.\n", now.tm_mon + 1, now.tm_mday,
			now.tm_year % 100, hour12, now.tm_min, now.tm_sec, now.tm_hour <= 11 ? "AM" : "PM",
			inet_ntoa(address)) < 0 ||
		fflush(pFile) != 0)
	{
		CutLogBack(pFile, length);
	}
	fclose(pFile);
}
