// Connection of the SDK's upper library layer: file system, material system and the other
// services of the engine that a module may use. None of them is required.
#ifndef TIER1_TIER2_H
#define TIER1_TIER2_H

#include "interface.h"

// Asks the factories, in a fixed order, for each interface of the layer.
void ConnectTier2Libraries(CreateInterfaceFn *pFactoryList, int nFactoryCount);
void DisconnectTier2Libraries();

// The interface the layer holds under that version name, or null.
void *Tier2_GetConnectedInterface(const char *pVersionName);

#endif // TIER1_TIER2_H
