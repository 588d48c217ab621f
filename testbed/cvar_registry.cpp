/*
 * Keeps the modules' console items in two structures that must stay in step: m_list, which answers
 * lookups by name, and m_entries, which also holds variables that merely follow a listed one and
 * records the owner of each item. Registration fills both, taking the owner from the scope then in
 * force; unregistration empties both and repairs the links between variables. Items are held as
 * raw pointers, so they must be unregistered while their module is still loaded. Console input
 * reaches the items through Execute, after the built-in commands have had first claim on the name.
 */
#include "cvar_registry.h"

#include <algorithm>
#include <cstring>

#include "console.h"

namespace testbed
{
namespace
{
char Lower(char c)
{
	// Folds only the ASCII letters, so the result does not depend on the locale and other bytes
	// compare as they are.
	return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part)
{
	// An empty part matches at the start of a non-empty text, which is how cvarlist without an
	// argument shows every named item.
	return std::search(text.begin(), text.end(), part.begin(), part.end(),
			   [](char x, char y) { return Lower(x) == Lower(y); }) != text.end();
}

std::string Describe(ConCommandBase *pItem)
{
	if (pItem->IsCommand())
		return "cmd";
	std::string text = "\"";
	return text.append(ModuleText(static_cast<ConVar *>(pItem)->GetString())).append("\"");
}

void PrintVariable(ConVar *pVar)
{
	std::string text = "\"";
	text.append(ModuleText(pVar->GetName())).append("\" = \"").append(ModuleText(pVar->GetString()));
	text.append("\" ( def. \"").append(ModuleText(pVar->GetDefault())).append("\" )\n");
	if (*pVar->GetHelpText() != '\0')
		text += " - " + ModuleText(pVar->GetHelpText()) + "\n";
	Print(text);
}

std::string Quoted(const char *pName)
{
	return "\"" + ModuleText(pName) + "\"";
}
} // namespace

void *CvarRegistry::QueryInterface(const char *pInterfaceName)
{
	return pInterfaceName != nullptr && std::strcmp(pInterfaceName, VENGINE_CVAR_INTERFACE_VERSION) == 0 ? this
																										 : nullptr;
}

void CvarRegistry::RegisterConCommandBase(ConCommandBase *variable)
{
	if (variable == nullptr)
		return;
	// Looked up before Register runs, since afterwards the same name could lead to the new item
	// and the shadowing would go unnoticed.
	const ConCommandBase *pListed = m_list.Find(variable->GetName());
	const bool bShadows = pListed != nullptr && pListed->IsCommand() && variable->IsCommand();
	ConVar *pFound = nullptr;
	switch (m_list.Register(variable, &pFound))
	{
	case CCvarList::REGISTER_IGNORED:
		PrintError("Console item " + Quoted(variable->GetName()) +
			" ignored: it is linked into a list already or reports itself registered\n");
		return;
	case CCvarList::REGISTER_COMMAND_CLASH:
		// The registry printed its warning; the command stays unknown to the console.
		return;
	case CCvarList::REGISTER_LINKED:
		Print("Console variable " + Quoted(variable->GetName()) +
			" is registered already: the new one follows its value\n");
		break;
	case CCvarList::REGISTER_LISTED:
		if (bShadows)
			Print("Console command " + Quoted(variable->GetName()) +
				" is registered already: the newer one runs from now on\n");
		break;
	}
	// Reached only for listed and linked items. Refused ones returned above, so Unregister later
	// answers false for them.
	m_entries.push_back({variable, m_currentOwner});
}

ConVar *CvarRegistry::FindVar(const char *var_name)
{
	return var_name != nullptr ? m_list.FindVar(var_name) : nullptr;
}

const ConVar *CvarRegistry::FindVar(const char *var_name) const
{
	return var_name != nullptr ? m_list.FindVar(var_name) : nullptr;
}

void CvarRegistry::InstallGlobalChangeCallback(FnChangeCallback callback)
{
	// There is a single slot: a later callback replaces the earlier one, and null turns the notice
	// off.
	m_fnGlobalChangeCallback = callback;
}

void CvarRegistry::CallGlobalChangeCallback(ConVar *var, const char *pOldString)
{
	if (m_fnGlobalChangeCallback != nullptr)
		m_fnGlobalChangeCallback(var, pOldString);
}

ConCommandBase *CvarRegistry::Find(std::string_view name) const
{
	// The copy supplies the terminating NUL that a string_view does not promise.
	return m_list.Find(std::string(name).c_str());
}

void CvarRegistry::HandOverFollowers(ConVar *pParent)
{
	// The heir is the first follower in registration order. If B and C follow A and A leaves, B is
	// made to follow itself and is listed, then C is pointed at B, so no link to A remains.
	ConVar *pHeir = nullptr;
	for (const Entry &entry : m_entries)
	{
		// Commands are skipped before the cast below, which is valid only for variables.
		if (entry.pItem == pParent || entry.pItem->IsCommand())
			continue;
		ConVar *pVar = static_cast<ConVar *>(entry.pItem);
		if (CCvarList::Parent(pVar) != pParent)
			continue;
		if (pHeir == nullptr)
		{
			pHeir = pVar;
			CCvarList::Follow(pHeir, pHeir);
			m_list.AddToList(pHeir);
			Print("Console variable " + Quoted(pHeir->GetName()) +
				" holds its own value again: the one it followed was unregistered\n");
		}
		else
			CCvarList::Follow(pVar, pHeir);
	}
}

bool CvarRegistry::Unregister(ConCommandBase *pItem)
{
	const auto entry =
		std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.pItem == pItem; });
	if (entry == m_entries.end())
		return false;
	// Erased first, so the walk in HandOverFollowers no longer meets the departing item. The
	// iterator is dead from here on; pItem is still usable.
	m_entries.erase(entry);
	const bool bListed = m_list.Unlink(pItem);
	if (pItem->IsCommand())
		return true;
	ConVar *pVar = static_cast<ConVar *>(pItem);
	if (bListed)
		HandOverFollowers(pVar);
	else
		// The link was the registry's: the variable may outlive the one it followed.
		CCvarList::Follow(pVar, pVar);
	return true;
}

std::vector<std::string> CvarRegistry::UnregisterOwnedBy(Owner owner)
{
	// Collected beforehand because Unregister erases from m_entries, which would invalidate a loop
	// running over it.
	std::vector<ConCommandBase *> owned;
	for (const Entry &entry : m_entries)
	{
		if (entry.owner == owner)
			owned.push_back(entry.pItem);
	}
	std::vector<std::string> names;
	for (ConCommandBase *pItem : owned)
	{
		// Stored as a string of its own, so the caller can still print the name once the module's
		// memory is gone.
		names.push_back(ModuleText(pItem->GetName()));
		Unregister(pItem);
	}
	return names;
}

bool CvarRegistry::Execute(const Command &command, bool fromPlayer)
{
	// Needs at least one word in the command, as Name() reads the front of argv; Console::Dispatch
	// returns early on an empty one.
	ConCommandBase *pItem = Find(command.Name());
	if (pItem == nullptr)
		return false;
	if (pItem->IsCommand())
	{
		// The handlers take no arguments: whatever was typed after the name is the engine's.
		static_cast<ConCommand *>(pItem)->Dispatch();
		return true;
	}
	ConVar *pVar = static_cast<ConVar *>(pItem);
	if (command.ArgCount() == 0)
		PrintVariable(pVar);
	else if (fromPlayer)
		// The server's variables are the operator's: a player may read them, not set them.
		PrintError("client_cmd: a player cannot change " + Quoted(pVar->GetName()) + "\n");
	else
	{
		// One word is the value without its quotes; more words are taken as typed.
		const std::string value = command.ArgCount() == 1 ? command.argv[1] : command.argsText;
		// Typing name "a b" sets a b, and so does name a b without quotes, but name "a" b keeps
		// the quotes because the raw text is used.
		pVar->SetValue(value.c_str());
	}
	return true;
}

void CvarRegistry::PrintList(std::string_view filter, bool searchHelp) const
{
	std::vector<ConCommandBase *> shown;
	// Only listed items are walked, so a variable that follows another does not appear or count.
	for (ConCommandBase *pItem = m_list.Head(); pItem != nullptr; pItem = pItem->GetNext())
	{
		if (ContainsIgnoringCase(pItem->GetName(), filter) ||
			(searchHelp && ContainsIgnoringCase(pItem->GetHelpText(), filter)))
			shown.push_back(pItem);
	}
	std::sort(shown.begin(), shown.end(), [](ConCommandBase *a, ConCommandBase *b) {
		// Compares bytes, unlike the filter: Zed sorts before abc.
		return std::string_view(a->GetName()) < std::string_view(b->GetName());
	});
	std::string text;
	for (ConCommandBase *pItem : shown)
	{
		text.append(ModuleText(pItem->GetName())).append(" : ").append(Describe(pItem));
		if (*pItem->GetHelpText() != '\0')
			text += " : " + ModuleText(pItem->GetHelpText());
		text += "\n";
	}
	text += std::to_string(shown.size()) + " console items\n";
	Print(text);
}

void CvarRegistry::AddCommands(Console &console)
{
	// The handlers capture this, so the registry must outlive any console that can still run them.
	console.AddCommand("cvarlist", [this](const Command &command) { PrintList(command.argsText, false); });
	console.AddCommand("find", [this](const Command &command) {
		if (command.ArgCount() == 0)
		{
			PrintError("usage: find TEXT\n");
			return;
		}
		PrintList(command.argsText, true);
	});
}
} // namespace testbed
