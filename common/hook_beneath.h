// Which module's receive hook sits beneath a module's own in the receive chain. The engine's
// own receive lies in tier0, the library that holds the table g_pVCR leads to; a function the module saved that
// lies anywhere else but the program itself is another module's hook, which sees every
// datagram first and may change an empty one (swallow it, or report bytes for it) before the
// module above ever sees it.
#ifndef COMMON_HOOK_BENEATH_H
#define COMMON_HOOK_BENEATH_H

#include <stddef.h>

#include "receive_slot.h"

// The longest status line HookBeneathLine writes, with its terminating zero.
const size_t HOOK_BENEATH_LINE_SIZE = 384;

// When pfnSaved is another module's hook, writes the status line that says so into pLine,
// naming the hook's library by its file name where the system can tell, and returns true:
//   Beneath this module: the receive hook of mirewatch_mm.dll, which may change empty
//   datagrams before this module sees them.
// False, with pLine empty, for tier0's receive, one in the program itself, one in no loaded
// image, or none.
bool HookBeneathLine(ReceiveHook pfnSaved, char (&pLine)[HOOK_BENEATH_LINE_SIZE]);

// Whether pAddress lies in a loaded library other than the one that holds pEngineAddress and
// than the program itself. An address in no loaded image is not taken for a hook: it is most
// likely the code of a module that has left memory after writing the slot back, which leaves
// nothing beneath. pName receives the library's file name without its folder, or an empty
// text where the system cannot tell. One implementation per platform.
bool IsInOtherLibrary(const void *pAddress, const void *pEngineAddress, char *pName, size_t nameSize);

#endif // COMMON_HOOK_BENEATH_H
