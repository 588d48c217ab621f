#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "file_status_linux.h"
#include "log_file.h"

// The build gives this file large-file offsets, so that the 32-bit server's log grows past
// 2 GiB and is cut back there too.
static_assert(sizeof(off_t) == 8, "log_file_linux.cpp needs _FILE_OFFSET_BITS=64");

namespace
{
// openat is made as a system call: the C library's own function for it is newer than the
// oldest C library the module loads with (that of the engine's tier0). The system call does
// not add O_LARGEFILE for a 32-bit process as the C library's open does.
int OpenAt(int folder, const char *pName, int flags, mode_t mode)
{
	return static_cast<int>(syscall(SYS_openat, folder, pName, flags | O_LARGEFILE | O_CLOEXEC, mode));
}

// A write past the limit would raise SIGXFSZ and stop the server; a module must not change
// the process's signal handling, so a line that would not fit is not written at all.
bool FitsFileSizeLimit(long long length, size_t lineBytes)
{
	struct rlimit limit;
	if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
		return false;
	return limit.rlim_cur == RLIM_INFINITY || static_cast<rlim_t>(length) + lineBytes <= limit.rlim_cur;
}
// Whether pName in folder is a symbolic link: only a link has a target to read.
bool IsLink(int folder, const char *pName)
{
	char target[1];
	return syscall(SYS_readlinkat, folder, pName, target, sizeof(target)) >= 0;
}

// Why opening a folder on the way failed, from errno: O_DIRECTORY refuses anything but a
// folder with ENOTDIR, a link not followed included, and O_NOFOLLOW a link with ELOOP.
LogLineResult FolderFailure(int above, const char *pName)
{
	switch (errno)
	{
	case ENOTDIR:
		return above >= 0 && IsLink(above, pName) ? LOG_LINE_LINK : LOG_LINE_NO_FOLDER;
	case ENOENT:
		return LOG_LINE_NO_FOLDER;
	case ELOOP:
		return LOG_LINE_LINK;
	case EACCES:
	case EPERM:
		return LOG_LINE_NO_PERMISSION;
	default:
		return LOG_LINE_CANNOT_OPEN;
	}
}

// Why opening the file failed, from errno: a FIFO without a reader fails with ENXIO.
LogLineResult FileFailure()
{
	switch (errno)
	{
	case ELOOP:
		return LOG_LINE_LINK;
	case EACCES:
	case EPERM:
	case EROFS:
		return LOG_LINE_NO_PERMISSION;
	case EISDIR:
	case ENXIO:
		return LOG_LINE_NOT_REGULAR;
	default:
		return LOG_LINE_CANNOT_OPEN;
	}
}

// A second link would be another name of a game file (cfg/server.cfg, say), which the line
// would then be appended to.
LogLineResult CheckOpenedFile(int fd, size_t lineBytes, FileStatus &info)
{
	if (ReadFileStatus(fd, &info) != 0)
		return LOG_LINE_CANNOT_OPEN;
	if (!S_ISREG(info.st_mode))
		return LOG_LINE_NOT_REGULAR;
	if (info.st_nlink != 1)
		return LOG_LINE_OTHER_NAME;
	if (!FitsFileSizeLimit(static_cast<long long>(info.st_size), lineBytes))
		return LOG_LINE_FILE_SIZE_LIMIT;
	return LOG_LINE_WRITTEN;
}
} // namespace

LogLineResult OpenLogForAppend(const char *pAbovePath, const char *pFolderName, const char *pFileName, size_t lineBytes,
	FILE **ppFile, long long *pLength)
{
	*ppFile = nullptr;
	const int above = OpenAt(AT_FDCWD, pAbovePath, O_RDONLY | O_DIRECTORY, 0);
	if (above < 0)
		return FolderFailure(-1, pAbovePath);
	// Opened from the folder above it, so that a link planted at the folder is not followed
	// and the file is opened in the very folder that was checked.
	const int folder = OpenAt(above, pFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0);
	const LogLineResult folderFailure = folder < 0 ? FolderFailure(above, pFolderName) : LOG_LINE_WRITTEN;
	close(above);
	if (folder < 0)
		return folderFailure;
	// O_NONBLOCK: a FIFO without a reader fails at once instead of waiting for one.
	const int fd = OpenAt(folder, pFileName, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0644);
	const LogLineResult fileFailure = fd < 0 ? FileFailure() : LOG_LINE_WRITTEN;
	close(folder);
	if (fd < 0)
		return fileFailure;
	FileStatus info;
	const LogLineResult checked = CheckOpenedFile(fd, lineBytes, info);
	if (checked != LOG_LINE_WRITTEN)
	{
		close(fd);
		return checked;
	}
	FILE *pFile = fdopen(fd, "at");
	if (pFile == nullptr)
	{
		close(fd);
		return LOG_LINE_CANNOT_OPEN;
	}
	*ppFile = pFile;
	*pLength = static_cast<long long>(info.st_size);
	return LOG_LINE_WRITTEN;
}

void CutLogBack(FILE *pFile, long long length)
{
	// Nothing more can be done when this fails too.
	(void)ftruncate(fileno(pFile), static_cast<off_t>(length));
}
