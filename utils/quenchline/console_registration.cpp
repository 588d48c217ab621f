#include "console_items.h"
#include "console_registration.h"

ICvar *g_pEngineCvar = nullptr;

namespace
{
CPluginConVarAccessor g_ConVarAccessor;
bool g_bItemsDropped = false;

// Links the items the host dropped into the module's list again, newest first as at their
// creation, the variables back at their defaults. qln_reset, the newest, heads that list
// for the module's whole life, so the registration walk finds them there.
void RelistDroppedItems()
{
	ConCommandBase *pNewer = nullptr;
	for (int i = 0; i < CONSOLE_ITEM_COUNT; ++i)
	{
		ConCommandBase *pItem = g_pConsoleItems[i];
		if (pItem->IsRegistered())
			continue; // still the engine's: its link is not the module's to set
		if (!pItem->IsCommand())
			static_cast<ConVar *>(pItem)->Revert();
		pItem->SetNext(nullptr);
		if (pNewer != nullptr)
			pNewer->SetNext(pItem);
		pNewer = pItem;
	}
}
} // namespace

bool CPluginConVarAccessor::RegisterConCommandBase(ConCommandBase *pCommandBase)
{
	pCommandBase->AddFlags(FCVAR_PLUGIN);
	// The engine links the item into its own list.
	pCommandBase->SetNext(nullptr);
	g_pEngineCvar->RegisterConCommandBase(pCommandBase);
	return true;
}

void RegisterConsoleItems(CreateInterfaceFn interfaceFactory)
{
	g_pEngineCvar = static_cast<ICvar *>(interfaceFactory(VENGINE_CVAR_INTERFACE_VERSION_003, nullptr));
	if (g_pEngineCvar == nullptr)
		return;
	if (g_bItemsDropped)
	{
		RelistDroppedItems();
		g_bItemsDropped = false;
	}
	// The walk skips items already registered, so a second call registers nothing again.
	ConCommandBaseMgr::OneTimeInit(&g_ConVarAccessor);
}

void NoteConsoleItemsDropped()
{
	g_bItemsDropped = true;
}
