// Connection of the SDK's basic library layer to the engine's interfaces.
#ifndef TIER1_TIER1_H
#define TIER1_TIER1_H

#include "interface.h"

class ICvar;
class IProcessUtils;

// Set by ConnectTier1Libraries from "VEngineCvar004"; a module may put another console-
// variable interface here, which the console items then report their changes to.
extern ICvar *g_pCVar;
extern IProcessUtils *g_pProcessUtils;

// Asks the first factory that offers each for "VEngineCvar004" and "VProcessUtils001".
void ConnectTier1Libraries(CreateInterfaceFn *pFactoryList, int nFactoryCount);
void DisconnectTier1Libraries();

#endif // TIER1_TIER1_H
