#include "console_items.h"
#include "console_registration.h"

ICvar *g_pEngineCvar = nullptr;

namespace
{
CPluginConVarAccessor g_ConVarAccessor;
bool g_bItemsDropped = false;
} // namespace

bool CPluginConVarAccessor::RegisterConCommandBase(ConCommandBase *pCommandBase)
{
	pCommandBase->AddFlags(FCVAR_PLUGIN_ITEM);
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
	// The walk skips items already registered, so a second call registers nothing again.
	ConCommandBaseMgr::OneTimeInit(&g_ConVarAccessor);
	if (!g_bItemsDropped)
		return;
	for (ConCommandBase *pItem : g_pConsoleItems)
		g_ConVarAccessor.RegisterConCommandBase(pItem);
	g_bItemsDropped = false;
}

void NoteConsoleItemsDropped()
{
	g_bItemsDropped = true;
}
