#include <sys/auxv.h>

// A library that asks for a C library symbol newer than the floor (getauxval, GLIBC_2.16,
// which parts of a static C++ runtime may call): the check must name it and its version.
extern "C" __attribute__((visibility("default"))) unsigned long PageSize()
{
	return getauxval(AT_PAGESZ);
}
