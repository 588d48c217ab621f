#include <dlfcn.h>

// A library built with the modules' pins but linked without libdl.so.2: its dlopen at the
// old version would not be found on a C library older than 2.34, and the check must say so.
extern "C" __attribute__((visibility("default"))) void *OpenSelf()
{
	return dlopen(nullptr, RTLD_NOW);
}
