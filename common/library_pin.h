// Keeping a module's own library in memory after its host unloads it. A module that is
// unloaded while another hook sits above it in the receive chain cannot take its receive
// function out: the hook above has saved that function and calls it. The function then
// has to stay valid after the host's dlclose / FreeLibrary.
#ifndef COMMON_LIBRARY_PIN_H
#define COMMON_LIBRARY_PIN_H

// Keeps the library this is compiled into in memory for the rest of the process: the
// host's unload no longer unmaps it, and loading it again yields the same instance,
// module-wide state and all. It is pinned; when the system refuses that, it is held by
// one more reference of its own, which outlasts every later load and unload of the host,
// and one Warning naming pModuleName says so. False, silently, when neither worked: the
// caller must then keep its code from being reached some other way.
bool PinOwnLibrary(const char *pModuleName);

// Whether PinOwnLibrary has succeeded in this library's life.
bool IsOwnLibraryPinned();

// The library whose image holds pAddress: pinned for good, or given one more reference.
// Each false when the system refused. One implementation per platform.
bool PinLibraryAt(const void *pAddress);
bool HoldLibraryAt(const void *pAddress);

#endif // COMMON_LIBRARY_PIN_H
