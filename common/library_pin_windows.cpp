#include <windows.h>

#include "library_pin.h"

bool PinLibraryAt(const void *pAddress)
{
	HMODULE module = nullptr;
	const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN;
	return GetModuleHandleExA(flags, static_cast<LPCSTR>(pAddress), &module) != 0;
}
