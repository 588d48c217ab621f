/*
 * Carries out Library and its helpers with the Win32 loader calls, turning a failed load into an
 * Error.
 */
#include <windows.h>

#include "dynamic_library.h"

namespace dynlib
{
basics::Result<Library> Library::Open(const std::string &path)
{
	HMODULE handle = LoadLibraryA(path.c_str());
	if (handle == nullptr)
		return basics::Error{"cannot load " + path + " (Windows error " + std::to_string(GetLastError()) + ")"};
	return Library(reinterpret_cast<void *>(handle));
}

void *Library::Symbol(const char *name) const
{
	if (m_handle == nullptr)
		return nullptr;
	return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(m_handle), name));
}

namespace
{
HMODULE ModuleAt(const void *address)
{
	HMODULE module = nullptr;
	// The lookup goes by address rather than by name, and the reference count stays as it is, so
	// asking never keeps a module loaded and needs no FreeLibrary.
	const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
	if (!GetModuleHandleExA(flags, static_cast<LPCSTR>(address), &module))
		return nullptr;
	return module;
}
} // namespace

bool IsInLoadedImage(const void *address)
{
	return ModuleAt(address) != nullptr;
}

void Library::Close()
{
	if (m_handle != nullptr)
		FreeLibrary(static_cast<HMODULE>(m_handle));
	m_handle = nullptr;
}

const char *ModuleSuffix()
{
	return ".dll";
}

std::string ExecutableDirectory()
{
	char path[MAX_PATH];
	const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
	// A result of MAX_PATH means the path was cut short, so the current folder stands in for it.
	if (length == 0 || length >= MAX_PATH)
		return ".\\";
	std::string full(path, length);
	return full.substr(0, full.find_last_of("\\/") + 1);
}
} // namespace dynlib
