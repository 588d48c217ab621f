// The engine's console-variable registry: the ICvar that the modules' console items are
// registered with, and the console's access to them by name. Each item is kept with the
// module that registered it, so that a module's items leave before its library does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "icvar.h"

namespace testbed
{
class Console;
struct Command;

class CvarRegistry : public ICvar
{
public:
	// The module object that registered an item; null for an item no module claims.
	using Owner = const void *;

	// Slot 5: the item belongs to the module whose load is under way (OwnerScope).
	void SDK_THISCALL RegisterConCommandBase(ConCommandBase *pCommandBase) override;
	// Slot 12: the engine keeps no global change callbacks.
	void SDK_THISCALL CallGlobalChangeCallbacks(ConVar *, const char *) override {}

	// False, with a warning, when an item of that name is registered already.
	bool Register(ConCommandBase *pItem, Owner owner);
	// Case-insensitive, as the engine's console is.
	ConCommandBase *Find(std::string_view name) const;
	// Takes the owner's items out of the registry and returns them.
	std::vector<ConCommandBase *> RemoveOwnedBy(Owner owner);
	size_t Count() const { return m_entries.size(); }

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

	void PrintList(std::string_view filter, bool searchHelp) const;

	std::vector<Entry> m_entries;
	Owner m_currentOwner = nullptr;
};
} // namespace testbed
