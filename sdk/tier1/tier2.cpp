/*
 * Holds a fixed table of version names with the pointer found for each. Connecting fills the
 * pointers from the factories, a lookup reads them, and disconnecting clears them but keeps the
 * names.
 */
#include <string.h>

#include "tier2.h"

namespace
{
struct ConnectedInterface
{
	const char *m_pVersionName;
	void *m_pInterface;
};

// In the order the layer asks for them.
ConnectedInterface s_Interfaces[] = {
	{"VFileSystem017", nullptr},
	{"VMaterialSystem079", nullptr},
	{"InputSystemVersion001", nullptr},
	{"NetworkSystemVersion001", nullptr},
	{"MaterialSystemHardwareConfig012", nullptr},
	{"DebugTextureInfo001", nullptr},
	{"VBAllocTracker001", nullptr},
	{"COLORCORRECTION_VERSION_1", nullptr},
	{"VP4001", nullptr},
	{"VMDLLIB001", nullptr},
	{"QueuedLoaderVersion001", nullptr},
};
} // namespace

void ConnectTier2Libraries(CreateInterfaceFn *pFactoryList, int nFactoryCount)
{
	for (ConnectedInterface &entry : s_Interfaces)
	{
		// Cleared first because the loop below runs only while the pointer is null; one left from
		// an earlier connect would be kept and no factory asked.
		entry.m_pInterface = nullptr;
		for (int i = 0; i < nFactoryCount && entry.m_pInterface == nullptr; ++i)
			entry.m_pInterface = pFactoryList[i](entry.m_pVersionName, nullptr);
	}
}

void DisconnectTier2Libraries()
{
	for (ConnectedInterface &entry : s_Interfaces)
		entry.m_pInterface = nullptr;
}

void *Tier2_GetConnectedInterface(const char *pVersionName)
{
	for (const ConnectedInterface &entry : s_Interfaces)
	{
		if (strcmp(entry.m_pVersionName, pVersionName) == 0)
			return entry.m_pInterface;
	}
	// Null therefore means either a name outside the table or one that is not connected.
	return nullptr;
}
