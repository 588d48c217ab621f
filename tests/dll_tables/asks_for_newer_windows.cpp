#include <windows.h>

// A DLL that imports only what Windows XP has, linked to ask for a newer Windows in its PE
// header: the check must say which version it asks for.
extern "C" __declspec(dllexport) unsigned long Probe()
{
	return GetLastError();
}
