#include <cstring>

// A table of pointers, each relocated by the loader when the library loads: linked with
// packed relative relocations, a loader that does not know them leaves them unrelocated.
static const char *const s_Names[] = {"first", "second", "third", "fourth"};

extern "C" __attribute__((visibility("default"))) unsigned long NameLength(int index)
{
	return strlen(s_Names[index & 3]);
}
