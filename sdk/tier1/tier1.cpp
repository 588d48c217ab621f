/*
 * Fills the two global interface pointers by asking the factories in turn, and clears both again
 * on disconnect.
 */
#include "tier1.h"

ICvar *g_pCVar = nullptr;
IProcessUtils *g_pProcessUtils = nullptr;

namespace
{
void *FindInterface(CreateInterfaceFn *pFactoryList, int nFactoryCount, const char *pName)
{
	for (int i = 0; i < nFactoryCount; ++i)
	{
		// The first non-null answer wins, so the order of pFactoryList decides between factories
		// that offer the same name.
		if (void *pInterface = pFactoryList[i](pName, nullptr))
			return pInterface;
	}
	return nullptr;
}
} // namespace

void ConnectTier1Libraries(CreateInterfaceFn *pFactoryList, int nFactoryCount)
{
	g_pCVar = static_cast<ICvar *>(FindInterface(pFactoryList, nFactoryCount, "VEngineCvar004"));
	g_pProcessUtils = static_cast<IProcessUtils *>(FindInterface(pFactoryList, nFactoryCount, "VProcessUtils001"));
}

void DisconnectTier1Libraries()
{
	g_pCVar = nullptr;
	g_pProcessUtils = nullptr;
}
