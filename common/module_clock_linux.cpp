#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "module_clock.h"

namespace
{
// The kernel's own time record of this process's word size: the C library's clock_gettime is
// in librt before glibc 2.17, newer than the oldest C library the module loads with, and its
// struct timespec may carry a 64-bit time on a 32-bit build; the system call takes this one.
struct KernelTime
{
	long seconds;
	long nanoseconds;
};
} // namespace

unsigned int ModuleClockMilliseconds()
{
	KernelTime now = {0, 0};
	if (syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &now) != 0)
		return 0;
	return static_cast<unsigned int>(now.seconds) * 1000u + static_cast<unsigned int>(now.nanoseconds / 1000000);
}
