// An inline function's static, visible outside the library: GCC makes it an STB_GNU_UNIQUE
// symbol, and the linker marks the library's OS ABI UNIX - GNU for it.
inline int &Counter()
{
	static int s_Count;
	return s_Count;
}

extern "C" __attribute__((visibility("default"))) int NextCount()
{
	return ++Counter();
}
