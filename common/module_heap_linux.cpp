// The C++ heap operators of a Linux module. A module carries its C++ runtime statically,
// since the server brings an older one of its own; that runtime's throwing operator new
// would also bring its exception pool, which it allocates when the library loads and
// never frees, so every unload of the module would lose it. Module code allocates only
// through the non-throwing forms, which these give straight to the C heap, as the
// runtime's own do.
#include <stdlib.h>

#include <new>

void *operator new(size_t size, const std::nothrow_t &) noexcept
{
	return malloc(size != 0 ? size : 1);
}

void *operator new[](size_t size, const std::nothrow_t &) noexcept
{
	return malloc(size != 0 ? size : 1);
}

void operator delete(void *pMemory) noexcept
{
	free(pMemory);
}

void operator delete[](void *pMemory) noexcept
{
	free(pMemory);
}

void operator delete(void *pMemory, size_t) noexcept
{
	free(pMemory);
}

void operator delete[](void *pMemory, size_t) noexcept
{
	free(pMemory);
}

void operator delete(void *pMemory, const std::nothrow_t &) noexcept
{
	free(pMemory);
}

void operator delete[](void *pMemory, const std::nothrow_t &) noexcept
{
	free(pMemory);
}
