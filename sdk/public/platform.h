// Everything that differs between the 32-bit Windows build (the hosts are built with
// Microsoft's compiler) and the Linux build (GCC's own C++ ABI) lives here.
#ifndef SDK_PLATFORM_H
#define SDK_PLATFORM_H

#include <cpuid.h>
#include <stddef.h>

#if defined(_WIN32)
#define PLATFORM_WINDOWS 1
#define DLL_EXPORT_DECL __declspec(dllexport)
#define DLL_IMPORT_DECL __declspec(dllimport)
// Member functions of the host's interfaces are thiscall; MinGW's GCC already uses it
// for non-variadic members, and spelling it out keeps that visible at the raw-slot tests.
#define SDK_THISCALL __attribute__((thiscall))
#define PLATFORM_PATH_SEPARATOR '\\'
#else
#define DLL_EXPORT_DECL __attribute__((visibility("default")))
#define DLL_IMPORT_DECL
#define SDK_THISCALL
#define PLATFORM_PATH_SEPARATOR '/'
#endif

// Undecorated C exports.
#define DLL_EXPORT extern "C" DLL_EXPORT_DECL

// Microsoft's compiler gives a virtual destructor one vtable slot, the deleting destructor
// `void *__thiscall (unsigned int flags)`: it destroys the object, frees its memory when bit 0
// of flags is set, and returns the object's address. GCC gives it two slots (complete, then
// deleting). On Windows the classes that cross the module boundary therefore declare that one
// slot themselves and keep the real destructor non-virtual.
// DECLARE_DESTRUCTOR_SLOT declares a destructor that the class defines; a derived class that
// has something to destroy declares it again with DECLARE_DERIVED_DESTRUCTOR_SLOT, so that the
// slot reaches its own destructor.
// DECLARE_INTERFACE_DESTRUCTOR is for interfaces: their objects are module-wide statics that
// no host deletes, so the slot destroys and frees nothing.
#if defined(PLATFORM_WINDOWS)
#define DESTRUCTOR_SLOT_DECLARATION(ClassName, specifier)                                                              \
public:                                                                                                                \
	virtual void *SDK_THISCALL DeletingDestructor(unsigned int flags) specifier                                        \
	{                                                                                                                  \
		this->~ClassName();                                                                                            \
		if ((flags & 1u) != 0)                                                                                         \
			::operator delete(static_cast<void *>(this));                                                              \
		return this;                                                                                                   \
	}                                                                                                                  \
	~ClassName();
#define DECLARE_INTERFACE_DESTRUCTOR(ClassName)                                                                        \
public:                                                                                                                \
	virtual void *SDK_THISCALL DeletingDestructor(unsigned int)                                                        \
	{                                                                                                                  \
		return this;                                                                                                   \
	}                                                                                                                  \
                                                                                                                       \
protected:                                                                                                             \
	~ClassName() {}                                                                                                    \
                                                                                                                       \
public:
#else
#define DESTRUCTOR_SLOT_DECLARATION(ClassName, specifier)                                                              \
public:                                                                                                                \
	virtual ~ClassName() specifier;
#define DECLARE_INTERFACE_DESTRUCTOR(ClassName)                                                                        \
public:                                                                                                                \
	virtual ~ClassName() {}
#endif
#define DECLARE_DESTRUCTOR_SLOT(ClassName) DESTRUCTOR_SLOT_DECLARATION(ClassName, )
#define DECLARE_DERIVED_DESTRUCTOR_SLOT(ClassName) DESTRUCTOR_SLOT_DECLARATION(ClassName, override)

// Microsoft's compiler groups a class's overloaded virtuals at the slot of the first one
// declared, in reverse declaration order; GCC keeps declaration order. MinGW builds the
// Windows modules with GCC's rule, so for it the headers declare such overloads already
// in the order Microsoft's compiler gives them (clang's model of that compiler reads the
// plain order, which is what the layout comparison checks them against).
#if defined(PLATFORM_WINDOWS) && !defined(_MSC_VER)
#define SDK_DECLARE_OVERLOADS_GROUPED 1
#endif

// A vtable slot that this system never calls, declared only to keep the slots after it at
// their positions in the host's layout.
#define RESERVED_SLOT(n)                                                                                               \
	virtual void SDK_THISCALL ReservedSlot##n() {}

// The processor's cycle counter (both targets are x86), for hash seeds that a sender
// cannot know in advance.
inline unsigned long long ReadCycleCounter()
{
	return __builtin_ia32_rdtsc();
}

// Whether the processor has the prefetch instruction: it came with SSE, which every x86_64
// processor has and a 32-bit one may lack (the engine runs on both kinds).
inline bool ProcessorCanPrefetch()
{
	unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
	return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & bit_SSE) != 0;
}

// Asks the processor to start fetching the cache line at pAddress for a read soon to come;
// only where ProcessorCanPrefetch() holds. Written out, as GCC emits nothing for
// __builtin_prefetch on the 32-bit targets without SSE that the modules are built for.
inline void PrefetchForRead(const void *pAddress)
{
	__asm__ volatile("prefetcht0 %0" : : "m"(*static_cast<const char *>(pAddress)));
}

#endif // SDK_PLATFORM_H
