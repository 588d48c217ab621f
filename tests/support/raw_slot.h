// Calls a virtual operation by its slot number, through a raw function pointer with the
// host's calling convention, as the engine and Metamod:Source do.
#pragma once

#include "platform.h"

namespace raw_slot
{
// Slot numbers are the host's (one slot per virtual destructor). GCC's own ABI, which the
// Linux build follows, gives a virtual destructor two entries, shifting the slots after it.
constexpr int VtableIndex(int hostSlot, int destructorSlot = -1)
{
#if defined(PLATFORM_WINDOWS)
	(void)destructorSlot;
	return hostSlot;
#else
	return destructorSlot >= 0 && hostSlot > destructorSlot ? hostSlot + 1 : hostSlot;
#endif
}

inline void *Entry(const void *pObject, int vtableIndex)
{
	void *const *pVtable = *static_cast<void *const *const *>(pObject);
	return pVtable[vtableIndex];
}

// A member function: thiscall on Windows, the object as first argument under GCC's ABI.
template <typename R, typename... Args> R Call(void *pObject, int vtableIndex, Args... args)
{
	using Fn = R(SDK_THISCALL *)(void *, Args...);
	return reinterpret_cast<Fn>(Entry(pObject, vtableIndex))(pObject, args...);
}

// A variadic member function: cdecl everywhere, the object as first argument, then the
// fixed parameters Fixed, then the variable ones.
template <typename R, typename... Fixed> struct Variadic
{
	template <typename... Rest> static R Call(void *pObject, int vtableIndex, Fixed... fixed, Rest... rest)
	{
		using Fn = R (*)(void *, Fixed..., ...);
		return reinterpret_cast<Fn>(Entry(pObject, vtableIndex))(pObject, fixed..., rest...);
	}
};

// One whose only fixed parameter is the format.
template <typename R, typename... Args>
R CallVariadic(void *pObject, int vtableIndex, const char *pFormat, Args... args)
{
	return Variadic<R, const char *>::Call(pObject, vtableIndex, pFormat, args...);
}
} // namespace raw_slot
