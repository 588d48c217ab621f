// A file's status read by the fstat system call itself: the C library's own function for it
// is newer than the oldest C library the modules load with (that of the engine's tier0).
#ifndef COMMON_FILE_STATUS_LINUX_H
#define COMMON_FILE_STATUS_LINUX_H

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(SYS_fstat64)
// 32-bit x86: the kernel fills a struct stat64, which is the C library's struct stat64.
typedef struct stat64 FileStatus;
const long FSTAT_CALL = SYS_fstat64;
#else
typedef struct stat FileStatus;
const long FSTAT_CALL = SYS_fstat;
#endif

// 0 when fd is open, as fstat returns; the status is then in *pStatus.
inline int ReadFileStatus(int fd, FileStatus *pStatus)
{
	return static_cast<int>(syscall(FSTAT_CALL, fd, pStatus));
}

#endif // COMMON_FILE_STATUS_LINUX_H
