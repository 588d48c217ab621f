#include <dlfcn.h>

#include "library_pin.h"

bool PinLibraryAt(const void *pAddress)
{
	Dl_info info;
	if (dladdr(pAddress, &info) == 0 || info.dli_fname == nullptr)
		return false;
	// Opening the loaded library again by the name it was loaded under, without loading
	// anything, marks it never to be unloaded. The handle is left open on purpose.
	return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}
