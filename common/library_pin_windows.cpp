#include <windows.h>

#include "library_pin.h"

namespace
{
bool HandleFromAddress(const void *pAddress, DWORD extraFlags)
{
	HMODULE module = nullptr;
	return GetModuleHandleExA(
			   GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | extraFlags, static_cast<LPCSTR>(pAddress), &module) != 0;
}
} // namespace

bool PinLibraryAt(const void *pAddress)
{
	return HandleFromAddress(pAddress, GET_MODULE_HANDLE_EX_FLAG_PIN);
}

bool HoldLibraryAt(const void *pAddress)
{
	// Without GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT the call takes a reference, which
	// is never given back.
	return HandleFromAddress(pAddress, 0);
}
