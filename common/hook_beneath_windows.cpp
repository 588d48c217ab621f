/*
 * Places an address by module handle: the module that holds it is compared with the program's and
 * the engine address's, and only a different one is named and reported.
 */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "hook_beneath.h"

namespace
{
HMODULE ModuleAt(const void *pAddress)
{
	HMODULE module = nullptr;
	// Without the unchanged-refcount flag each lookup would add a reference that nothing here
	// releases.
	const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
	if (!GetModuleHandleExA(flags, static_cast<LPCSTR>(pAddress), &module))
		return nullptr;
	return module;
}

void CopyBaseName(HMODULE module, char *pName, size_t nameSize)
{
	char path[MAX_PATH];
	const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
	// A length of MAX_PATH means the path was cut short, so the name stays empty rather than
	// wrong.
	if (length == 0 || length >= MAX_PATH)
		return;
	const char *pBase = path;
	for (const char *p = path; *p != '\0'; ++p)
	{
		if (*p == '\\' || *p == '/')
			pBase = p + 1;
	}
	snprintf(pName, nameSize, "%s", pBase);
}
} // namespace

bool IsInOtherLibrary(const void *pAddress, const void *pEngineAddress, char *pName, size_t nameSize)
{
	pName[0] = '\0';
	const HMODULE module = ModuleAt(pAddress);
	if (module == nullptr)
		return false;
	if (module == GetModuleHandleA(nullptr) || module == ModuleAt(pEngineAddress))
		return false;
	CopyBaseName(module, pName, nameSize);
	return true;
}
