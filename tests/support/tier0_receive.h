// The function tier0 put into the receive slot, read at start-up before any test changed
// the slot; tests give the slot back to it.
#pragma once

#include "receive_slot.h"

inline const ReceiveHook g_pfnTier0Receive = ReadReceiveSlot();
