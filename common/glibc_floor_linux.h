// Forced into every source of a 32-bit Linux module (cmake/ProjectOptions.cmake): binds the
// C library calls that a newer glibc gave a newer version to the oldest version of the same
// call, so that a module built here loads on any glibc from LINUX_GLIBC_FLOOR
// (packaging/metadata.env) on, as the engine's own libraries do. The newer glibc keeps those
// old versions, so the tests load exactly this binding here too. tests/elf_tables fails on
// an import newer than the floor: pin it here (objdump -T /lib32/libc.so.6 lists its
// versions) or do without the call.
#ifndef COMMON_GLIBC_FLOOR_LINUX_H
#define COMMON_GLIBC_FLOOR_LINUX_H

#if !defined(__i386__)
#error "these are the versions of 32-bit x86 glibc"
#endif

// Before glibc 2.34 these lived in libdl.so.2: each module names that library as needed.
__asm__(".symver dlopen,dlopen@GLIBC_2.1");
__asm__(".symver dladdr,dladdr@GLIBC_2.0");
// pow@GLIBC_2.29 is the same function without the old wrapper that reported range errors
// its own way (the variable-text reader's powers of ten never reach one).
__asm__(".symver pow,pow@GLIBC_2.0");

#endif // COMMON_GLIBC_FLOOR_LINUX_H
