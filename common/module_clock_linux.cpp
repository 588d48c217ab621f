#include <errno.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "module_clock.h"

namespace
{
// The kernel's own time record for this system call: two longs on 32-bit and 64-bit x86
// alike, whatever width the C library gives its time_t.
struct KernelTimespec
{
	long seconds;
	long nanoseconds;
};
} // namespace

// A system call: the C library's clock_gettime lies in librt before glibc 2.17, newer than
// the oldest C library the module loads with. The monotonic clock does not jump when the
// time of day is set. errno is kept: the receive path reads the clock between a failed
// receive and the engine's look at its error.
unsigned int ModuleClockMilliseconds()
{
	const int savedErrno = errno;
	KernelTimespec now = {0, 0};
	const long failed = syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &now);
	errno = savedErrno;
	if (failed != 0)
		return 0;
	return static_cast<unsigned int>(now.seconds) * 1000u + static_cast<unsigned int>(now.nanoseconds / 1000000);
}
