#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "module_clock.h"

namespace
{
// The kernel's own time record for this call: two longs on 32-bit and 64-bit x86 alike,
// whatever width the C library gives its time_t.
struct KernelTimespec
{
	long seconds;
	long nanoseconds;
};

typedef int (*ClockReadFn)(clockid_t clock, KernelTimespec *pNow);

int ReadBySystemCall(clockid_t clock, KernelTimespec *pNow)
{
	return static_cast<int>(syscall(SYS_clock_gettime, clock, pNow));
}

// The kernel's base address of its virtual shared object, from this process's auxiliary
// vector; 0 without one (or without /proc).
ElfW(Addr) KernelObjectBase()
{
	const int fd = open("/proc/self/auxv", O_RDONLY);
	if (fd < 0)
		return 0;
	ElfW(Addr) base = 0;
	ElfW(auxv_t) entry;
	while (
		base == 0 && read(fd, &entry, sizeof(entry)) == static_cast<ssize_t>(sizeof(entry)) && entry.a_type != AT_NULL)
	{
		if (entry.a_type == AT_SYSINFO_EHDR)
			base = entry.a_un.a_val;
	}
	close(fd);
	return base;
}

// The kernel's clock_gettime in its virtual shared object (Linux 2.6 on x86-64, 3.15 on
// 32-bit x86), found by its symbol table; null where there is none.
ClockReadFn KernelObjectClock()
{
	const ElfW(Addr) base = KernelObjectBase();
	if (base == 0)
		return nullptr;
	const ElfW(Ehdr) *pHeader = reinterpret_cast<const ElfW(Ehdr) *>(base);
	if (memcmp(pHeader->e_ident, ELFMAG, SELFMAG) != 0)
		return nullptr;
	const ElfW(Phdr) *pSegments = reinterpret_cast<const ElfW(Phdr) *>(base + pHeader->e_phoff);
	// Where the object's addresses (linked from 0 or from a fixed address) lie in memory.
	ElfW(Addr) loadBias = 0;
	const ElfW(Dyn) *pDynamic = nullptr;
	bool bLoadSeen = false;
	for (int i = 0; i < pHeader->e_phnum; ++i)
	{
		if (pSegments[i].p_type == PT_LOAD && !bLoadSeen)
		{
			loadBias = base + pSegments[i].p_offset - pSegments[i].p_vaddr;
			bLoadSeen = true;
		}
		else if (pSegments[i].p_type == PT_DYNAMIC)
			pDynamic = reinterpret_cast<const ElfW(Dyn) *>(base + pSegments[i].p_offset);
	}
	if (!bLoadSeen || pDynamic == nullptr)
		return nullptr;
	const ElfW(Sym) *pSymbols = nullptr;
	const char *pNames = nullptr;
	const ElfW(Word) *pHash = nullptr;
	for (const ElfW(Dyn) *pEntry = pDynamic; pEntry->d_tag != DT_NULL; ++pEntry)
	{
		if (pEntry->d_tag == DT_SYMTAB)
			pSymbols = reinterpret_cast<const ElfW(Sym) *>(loadBias + pEntry->d_un.d_ptr);
		else if (pEntry->d_tag == DT_STRTAB)
			pNames = reinterpret_cast<const char *>(loadBias + pEntry->d_un.d_ptr);
		else if (pEntry->d_tag == DT_HASH)
			pHash = reinterpret_cast<const ElfW(Word) *>(loadBias + pEntry->d_un.d_ptr);
	}
	// The classic hash table's second word counts the symbols.
	if (pSymbols == nullptr || pNames == nullptr || pHash == nullptr)
		return nullptr;
	// The low four bits of st_info give the type, in either class.
	for (ElfW(Word) i = 0; i < pHash[1]; ++i)
	{
		const ElfW(Sym) &symbol = pSymbols[i];
		if ((symbol.st_info & 0xf) == STT_FUNC && symbol.st_shndx != SHN_UNDEF &&
			strcmp(pNames + symbol.st_name, "__vdso_clock_gettime") == 0)
			return reinterpret_cast<ClockReadFn>(loadBias + symbol.st_value);
	}
	return nullptr;
}

// Found at the first reading: the kernel object's function answers in user space, some
// tens of nanoseconds, where the system call costs several times that each frame.
ClockReadFn g_pfnReadClock = nullptr;

// Not the C library's clock_gettime: it lies in librt before glibc 2.17, newer than the oldest
// C library the module loads with. The monotonic clock does not jump when the time of day is
// set. errno is kept: the receive path reads the clock between a failed receive and the
// engine's look at its error. False when the clock cannot be read.
bool ReadMonotonicClock(KernelTimespec *pNow)
{
	const int savedErrno = errno;
	if (g_pfnReadClock == nullptr)
	{
		g_pfnReadClock = KernelObjectClock();
		if (g_pfnReadClock == nullptr)
			g_pfnReadClock = ReadBySystemCall;
	}
	const int failed = g_pfnReadClock(CLOCK_MONOTONIC, pNow);
	errno = savedErrno;
	return failed == 0;
}
} // namespace

unsigned int ModuleClockMilliseconds()
{
	KernelTimespec now = {0, 0};
	if (!ReadMonotonicClock(&now))
		return 0;
	return static_cast<unsigned int>(now.seconds) * 1000u + static_cast<unsigned int>(now.nanoseconds / 1000000);
}

unsigned int ModuleClockMicroseconds()
{
	KernelTimespec now = {0, 0};
	if (!ReadMonotonicClock(&now))
		return 0;
	return static_cast<unsigned int>(now.seconds) * 1000000u + static_cast<unsigned int>(now.nanoseconds / 1000);
}
