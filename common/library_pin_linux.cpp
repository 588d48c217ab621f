#include <dlfcn.h>

#include "library_pin.h"

namespace
{
// Opens the loaded library again by the name it was loaded under, without loading
// anything. The handle is left open on purpose: it is one more reference.
bool OpenAgain(const void *pAddress, int extraFlags)
{
	Dl_info info;
	if (dladdr(pAddress, &info) == 0 || info.dli_fname == nullptr)
		return false;
	return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | extraFlags) != nullptr;
}
} // namespace

bool PinLibraryAt(const void *pAddress)
{
	// RTLD_NODELETE marks the library never to be unloaded.
	return OpenAgain(pAddress, RTLD_NODELETE);
}

bool HoldLibraryAt(const void *pAddress)
{
	return OpenAgain(pAddress, 0);
}
