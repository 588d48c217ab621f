/*
 * Places an address by asking the loader twice: a walk over the program's own load segments rules
 * the program out, then dladdr finds the library, whose base address is compared with that of the
 * engine's.
 */
#include <dlfcn.h>
#include <stdio.h>
#include <link.h>
#include <string.h>

#include "hook_beneath.h"

namespace
{
struct ProgramSearch
{
	ElfW(Addr) address;
	bool bInProgram;
};

// The loader lists the program itself first.
int LooksInProgram(struct dl_phdr_info *pInfo, size_t, void *pData)
{
	ProgramSearch &search = *static_cast<ProgramSearch *>(pData);
	for (ElfW(Half) i = 0; i < pInfo->dlpi_phnum; ++i)
	{
		const ElfW(Phdr) &segment = pInfo->dlpi_phdr[i];
		const ElfW(Addr) start = pInfo->dlpi_addr + segment.p_vaddr;
		// Subtracting avoids an overflow of start + p_memsz. The end is exclusive: with start
		// 0x1000 and p_memsz 0x200, 0x11FF is inside and 0x1200 is not.
		if (segment.p_type == PT_LOAD && search.address >= start && search.address - start < segment.p_memsz)
			search.bInProgram = true;
	}
	return 1; // the program only
}

void CopyBaseName(const char *pPath, char *pName, size_t nameSize)
{
	const char *pSlash = strrchr(pPath, '/');
	const char *pBase = pSlash != nullptr ? pSlash + 1 : pPath;
	snprintf(pName, nameSize, "%s", pBase);
}
} // namespace

bool IsInOtherLibrary(const void *pAddress, const void *pEngineAddress, char *pName, size_t nameSize)
{
	pName[0] = '\0';
	ProgramSearch search = {reinterpret_cast<ElfW(Addr)>(pAddress), false};
	dl_iterate_phdr(LooksInProgram, &search);
	if (search.bInProgram)
		return false;
	Dl_info library;
	if (dladdr(pAddress, &library) == 0)
		return false;
	Dl_info engine;
	// When the engine's address lies in no image there is nothing to compare, and the library
	// counts as another one.
	if (dladdr(pEngineAddress, &engine) != 0 && engine.dli_fbase == library.dli_fbase)
		return false;
	if (library.dli_fname != nullptr)
		CopyBaseName(library.dli_fname, pName, nameSize);
	return true;
}
