/*
 * Turns an address into the file name of the loaded module that contains it, or an empty string on
 * failure.
 */
#include <windows.h>

#include "image_name.h"

namespace load_order
{
std::string ImageNameAt(const void *address)
{
	HMODULE module = nullptr;
	// Taking a reference here would keep the library loaded after its owner closes it.
	const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
	if (!GetModuleHandleExA(flags, static_cast<LPCSTR>(address), &module))
		return "";
	char path[MAX_PATH];
	const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
	if (length == 0 || length >= MAX_PATH)
		return "";
	return BaseName(std::string(path, length));
}
} // namespace load_order
