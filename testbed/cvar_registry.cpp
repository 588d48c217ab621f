#include "cvar_registry.h"

#include <algorithm>

#include "console.h"
#include "tier1/convar.h"

namespace testbed
{
namespace
{
char Lower(char c)
{
	return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
	return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part)
{
	return std::search(text.begin(), text.end(), part.begin(), part.end(),
			   [](char x, char y) { return Lower(x) == Lower(y); }) != text.end();
}

std::string Describe(ConCommandBase *pItem)
{
	if (pItem->IsCommand())
		return "cmd";
	std::string text = "\"";
	return text.append(static_cast<ConVar *>(pItem)->GetString()).append("\"");
}

void PrintVariable(ConVar *pVar)
{
	std::string text = "\"";
	text.append(pVar->GetName()).append("\" = \"").append(pVar->GetString()).append("\" ( def. \"");
	text.append(pVar->GetDefault()).append("\" )\n");
	if (*pVar->GetHelpText() != '\0')
		text += " - " + std::string(pVar->GetHelpText()) + "\n";
	Print(text);
}
} // namespace

void CvarRegistry::RegisterConCommandBase(ConCommandBase *pCommandBase)
{
	if (pCommandBase != nullptr)
		Register(pCommandBase, m_currentOwner);
}

bool CvarRegistry::Register(ConCommandBase *pItem, Owner owner)
{
	if (Find(pItem->GetName()) != nullptr)
	{
		PrintError("Console item \"" + std::string(pItem->GetName()) + "\" is registered already; keeping the first\n");
		return false;
	}
	m_entries.push_back({pItem, owner});
	return true;
}

ConCommandBase *CvarRegistry::Find(std::string_view name) const
{
	for (const Entry &entry : m_entries)
	{
		if (EqualsIgnoringCase(entry.pItem->GetName(), name))
			return entry.pItem;
	}
	return nullptr;
}

std::vector<ConCommandBase *> CvarRegistry::RemoveOwnedBy(Owner owner)
{
	std::vector<ConCommandBase *> removed;
	std::erase_if(m_entries, [&](const Entry &entry) {
		if (entry.owner != owner)
			return false;
		removed.push_back(entry.pItem);
		return true;
	});
	return removed;
}

bool CvarRegistry::Execute(const Command &command, bool fromPlayer)
{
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
		PrintError("client_cmd: a player cannot change \"" + std::string(pVar->GetName()) + "\"\n");
	else
	{
		// One word is the value without its quotes; more words are taken as typed.
		const std::string value = command.ArgCount() == 1 ? command.argv[1] : command.argsText;
		pVar->SetValue(value.c_str());
	}
	return true;
}

void CvarRegistry::PrintList(std::string_view filter, bool searchHelp) const
{
	std::vector<const Entry *> shown;
	for (const Entry &entry : m_entries)
	{
		if (ContainsIgnoringCase(entry.pItem->GetName(), filter) ||
			(searchHelp && ContainsIgnoringCase(entry.pItem->GetHelpText(), filter)))
			shown.push_back(&entry);
	}
	std::sort(shown.begin(), shown.end(), [](const Entry *a, const Entry *b) {
		return std::string_view(a->pItem->GetName()) < std::string_view(b->pItem->GetName());
	});
	std::string text;
	for (const Entry *entry : shown)
	{
		text.append(entry->pItem->GetName()).append(" : ").append(Describe(entry->pItem));
		if (*entry->pItem->GetHelpText() != '\0')
			text += " : " + std::string(entry->pItem->GetHelpText());
		text += "\n";
	}
	text += std::to_string(shown.size()) + " console items\n";
	Print(text);
}

void CvarRegistry::AddCommands(Console &console)
{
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
