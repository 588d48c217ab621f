#include <windows.h>

// A DLL that asks for a function Windows XP lacks (GetTickCount64, Vista): the check must
// name it and the DLL it comes from.
extern "C" __declspec(dllexport) unsigned long long Probe()
{
	return GetTickCount64();
}
