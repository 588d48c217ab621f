// The engine's console-variable registry: the ICvar "VEngineCvar003" that the modules'
// console items are registered with, and the console's access to them by name. It uses
// the items only as the real engine can: their virtuals and the fields that the SDK's
// inline members read. Each item is kept with the module that registered it, so that a
// module's items leave before its library does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "icvar.h"
#include "vstdlib/cvar_list.h"

namespace testbed
{
class Console;
struct Command;

class CvarRegistry : public ICvar
{
public:
	// The module object that registered an item; null for an item no module claims.
	using Owner = const void *;

	bool SDK_THISCALL Connect(CreateInterfaceFn) override { return true; }  // 0
	void SDK_THISCALL Disconnect() override {}                              // 1
	void *SDK_THISCALL QueryInterface(const char *pInterfaceName) override; // 2
	InitReturnVal_t SDK_THISCALL Init() override { return INIT_OK; }        // 3
	void SDK_THISCALL Shutdown() override {}                                // 4
	// The item belongs to the module whose load is under way (OwnerScope).
	void SDK_THISCALL RegisterConCommandBase(ConCommandBase *variable) override; // 5
	// The server has no +name settings for the modules' variables.
	const char *SDK_THISCALL GetCommandLineValue(const char *) override { return nullptr; } // 6
	ConVar *SDK_THISCALL FindVar(const char *var_name) override;                            // W8 L7
	const ConVar *SDK_THISCALL FindVar(const char *var_name) const override;                // W7 L8
	ConCommandBase *SDK_THISCALL GetCommands() override { return m_list.Head(); }           // 9
	// As in the real registry: items leave through their host, not by flag.
	void SDK_THISCALL UnlinkVariables(int) override {}                                        // 10
	void SDK_THISCALL InstallGlobalChangeCallback(FnChangeCallback callback) override;        // 11
	void SDK_THISCALL CallGlobalChangeCallback(ConVar *var, const char *pOldString) override; // 12

	// Case-insensitive, as the engine's console is.
	ConCommandBase *Find(std::string_view name) const;
	// Takes the item out: unlinked and marked unregistered. A variable that followed it gets
	// its own value back. False when the registry did not hold it.
	bool Unregister(ConCommandBase *pItem);
	// Unregisters whatever the owner still has here and returns those items' names.
	std::vector<std::string> UnregisterOwnedBy(Owner owner);

	// Items registered through slot 5 while a scope lives belong to its owner.
	class OwnerScope
	{
	public:
		OwnerScope(CvarRegistry &registry, Owner owner) : m_registry(registry), m_previous(registry.m_currentOwner)
		{
			registry.m_currentOwner = owner;
		}
		~OwnerScope() { m_registry.m_currentOwner = m_previous; }
		OwnerScope(const OwnerScope &) = delete;
		OwnerScope &operator=(const OwnerScope &) = delete;

	private:
		CvarRegistry &m_registry;
		Owner m_previous;
	};

	// NAME prints a variable, NAME VALUE sets it, NAME runs a command. False when no item
	// has that name.
	bool Execute(const Command &command, bool fromPlayer);
	// cvarlist [TEXT] and find TEXT.
	void AddCommands(Console &console);

private:
	struct Entry
	{
		ConCommandBase *pItem;
		Owner owner;
	};

	// Variables that followed pParent follow the first of them from now on, which is
	// listed in pParent's place.
	void HandOverFollowers(ConVar *pParent);
	void PrintList(std::string_view filter, bool searchHelp) const;

	CCvarList m_list;
	// Every item the registry holds: listed, or following a listed variable.
	std::vector<Entry> m_entries;
	Owner m_currentOwner = nullptr;
	FnChangeCallback m_fnGlobalChangeCallback = nullptr;
};
} // namespace testbed
