#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "log_file.h"

FILE *OpenLogForAppend(const char *pPath, long long *pLength)
{
	// O_NONBLOCK: a FIFO without a reader fails at once instead of waiting for one.
	const int fd = open(pPath, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
	if (fd < 0)
		return nullptr;
	struct stat info;
	if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
	{
		close(fd);
		return nullptr;
	}
	FILE *pFile = fdopen(fd, "at");
	if (pFile == nullptr)
	{
		close(fd);
		return nullptr;
	}
	*pLength = static_cast<long long>(info.st_size);
	return pFile;
}

void CutLogBack(FILE *pFile, long long length)
{
	// Nothing more can be done when this fails too.
	(void)ftruncate(fileno(pFile), static_cast<off_t>(length));
}
