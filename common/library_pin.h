// Keeping a module's own library in memory after its host unloads it. A module that is
// unloaded while another hook sits above it in the receive chain cannot take its receive
// function out: the hook above has saved that function and calls it. The function then
// has to stay valid after the host's dlclose / FreeLibrary.
#ifndef COMMON_LIBRARY_PIN_H
#define COMMON_LIBRARY_PIN_H

// Pins the library this is compiled into for the rest of the process: the host's unload
// no longer unmaps it, and loading it again yields the same instance, module-wide state
// and all. False when the system refused; the library is then not pinned.
bool PinOwnLibrary();

// Whether PinOwnLibrary has succeeded in this library's life.
bool IsOwnLibraryPinned();

// Pins the library whose image holds pAddress. One implementation per platform.
bool PinLibraryAt(const void *pAddress);

#endif // COMMON_LIBRARY_PIN_H
