#include "metamod_host.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "console.h"
#include "engine_server.h"
#include "whole_number.h"

namespace testbed
{
namespace
{
// Pads to at least two digits and cuts nothing: 7 gives "07", 123 gives "123".
std::string TwoDigits(PluginId id)
{
	char text[16];
	std::snprintf(text, sizeof(text), "%02d", id);
	return text;
}

// Metamod:Source frees none of the items a plugin hands over, and neither does this host; it
// keeps them in sight for the process's life, so that a leak checker sees them kept, not lost.
void KeepForProcess(ConCommandBase *pItem)
{
	// The vector is itself on the heap and never deleted, so no static destructor drops the
	// pointers at exit.
	static std::vector<ConCommandBase *> *s_pKept = new std::vector<ConCommandBase *>;
	s_pKept->push_back(pItem);
}
} // namespace

CreateInterfaceFn MetamodHost::engineFactory(bool)
{
	return EngineFactory;
}

// Returns false for a null item or a plugin FindPlugin does not know. An accepted item is recorded
// before it reaches the registry, so a later unload or a refused load can find it.
bool MetamodHost::RegisterConCmdBase(ISmmPlugin *plugin, ConCommandBase *pCommand)
{
	if (pCommand == nullptr)
		return false;
	Plugin *pRecord = FindPlugin(plugin);
	if (pRecord == nullptr)
	{
		// Nothing would take the item out again before its library goes.
		PrintError(
			"A Metamod plugin that is not loaded tried to register " + ModuleText(pCommand->GetName()) + "; refused\n");
		return false;
	}
	(pCommand->IsCommand() ? pRecord->cmds : pRecord->cvars).push_back(pCommand);
	KeepForProcess(pCommand);
	// The registry links the item into its own list, and ignores one that is linked.
	pCommand->SetNext(nullptr);
	static_cast<ICvar &>(m_registry).RegisterConCommandBase(pCommand);
	return true;
}

// The item leaves the registry even when the plugin is unknown; only the record's list depends on
// finding the plugin. An item recorded twice loses both entries at once, since std::erase removes
// every match.
void MetamodHost::UnregisterConCmdBase(ISmmPlugin *plugin, ConCommandBase *pCommand)
{
	if (pCommand == nullptr)
		return;
	if (Plugin *pRecord = FindPlugin(plugin))
		std::erase(pCommand->IsCommand() ? pRecord->cmds : pRecord->cvars, pCommand);
	Unregister(pCommand);
}

// The check makes this harmless for an item the plugin has already taken out, which UnregisterAll
// may still find in its lists.
void MetamodHost::Unregister(ConCommandBase *pItem)
{
	if (pItem->IsRegistered())
		m_registry.Unregister(pItem);
}

void MetamodHost::UnregisterAll(Plugin &plugin)
{
	for (ConCommandBase *pItem : plugin.cvars)
		Unregister(pItem);
	for (ConCommandBase *pItem : plugin.cmds)
		Unregister(pItem);
	plugin.cvars.clear();
	plugin.cmds.clear();
	// Metamod:Source would leave these linked to a library that is about to go.
	for (const std::string &name : m_registry.UnregisterOwnedBy(plugin.pPlugin))
		PrintError("meta: console item \"" + name + "\" of plugin " + std::to_string(plugin.id) +
			" was still registered at unload; taken out\n");
}

void MetamodHost::ConPrint(const char *pText)
{
	Print(ModuleText(pText));
}

void MetamodHost::ConPrintf(const char *pFormat, ...)
{
	if (pFormat == nullptr)
		return;
	// Formats twice: the first pass only measures, the second writes. Measuring uses up an
	// argument list, so it works on a copy and leaves args for the real pass.
	va_list args;
	va_start(args, pFormat);
	va_list measure;
	va_copy(measure, args);
	const int length = std::vsnprintf(nullptr, 0, pFormat, measure);
	va_end(measure);
	// The measured length leaves out the terminator: "hello" measures 5 and needs 6 bytes. An
	// empty result or a formatting error prints nothing.
	if (length > 0)
	{
		std::vector<char> text(static_cast<size_t>(length) + 1);
		std::vsnprintf(text.data(), text.size(), pFormat, args);
		Print(text.data());
	}
	va_end(args);
}

MetamodHost::Plugin *MetamodHost::FindPlugin(const ISmmPlugin *pPlugin)
{
	if (pPlugin == nullptr)
		return nullptr;
	// The record under load is a local of Load and not yet in m_plugins, so the loop below would
	// miss it.
	if (m_pLoading != nullptr && m_pLoading->pPlugin == pPlugin)
		return m_pLoading;
	for (Plugin &plugin : m_plugins)
	{
		if (plugin.pPlugin == pPlugin)
			return &plugin;
	}
	return nullptr;
}

// Searches listed plugins only; one whose load is still under way is not found by its id. The
// pointer is good until m_plugins next grows or shrinks.
MetamodHost::Plugin *MetamodHost::FindPlugin(PluginId id)
{
	for (Plugin &plugin : m_plugins)
	{
		if (plugin.id == id)
			return &plugin;
	}
	return nullptr;
}

const MetamodHost::Plugin *MetamodHost::FindPlugin(PluginId id) const
{
	return const_cast<MetamodHost *>(this)->FindPlugin(id);
}

void MetamodHost::Load(const std::string &path)
{
	basics::Result<ModuleInterface> opened = m_loader.OpenOffering(path, PLAPI_NAME);
	if (!opened.Ok())
	{
		PrintError("meta load: " + opened.ErrorMessage() + "\n");
		return;
	}
	// From here the local owns the library, so the version check's early return closes it again.
	OpenedModule module = std::move(opened.Value().module);
	auto *pPlugin = static_cast<ISmmPlugin *>(opened.Value().pInterface);
	const int apiVersion = pPlugin->GetApiVersion();
	if (apiVersion != PLAPI_VERSION)
	{
		PrintError("meta load: " + module.path + " speaks plugin API version " + std::to_string(apiVersion) +
			"; this host speaks " + std::to_string(PLAPI_VERSION) + "\n");
		return;
	}

	// The id is used up even if the plugin then refuses to load; after a refused 3 the next plugin
	// gets 4.
	const PluginId id = m_nextId++;
	char error[256] = "";
	bool loaded = false;
	Plugin plugin{id, std::move(module), pPlugin, {}, {}};
	{
		// Set only around the plugin's Load call, so that items registered during it find this
		// record. It must be cleared before the record is moved into m_plugins, or it would point
		// at an emptied local.
		m_pLoading = &plugin;
		CvarRegistry::OwnerScope owner(m_registry, pPlugin);
		loaded = pPlugin->Load(id, this, error, sizeof(error), true);
		m_pLoading = nullptr;
	}
	if (!loaded)
	{
		// The library closes when the local record goes at the return, so the items have to leave
		// the registry first.
		UnregisterAll(plugin);
		// A plugin may fill the whole buffer without a terminator; the last byte is forced to zero
		// before the text is read.
		error[sizeof(error) - 1] = '\0';
		PrintError("meta load: " + plugin.module.path +
			" refused to load: " + (error[0] != '\0' ? error : "no reason given") + "\n");
		return;
	}
	// Listed before AllPluginsLoaded runs, so that items registered from that call are matched to
	// this plugin.
	m_plugins.push_back(std::move(plugin));
	// Loaded while the server runs, so every other plugin is there already.
	pPlugin->AllPluginsLoaded();
	Print("Plugin \"" + ModuleText(pPlugin->GetName()) + "\" loaded with id " + std::to_string(id) + ".\n");
}

// Asks the plugin first; a refusal leaves its record, items and library as they were. The record
// stays listed during the plugin's Unload, so calls to UnregisterConCmdBase from there still
// update its lists.
void MetamodHost::Unload(PluginId id)
{
	Plugin *pFound = FindPlugin(id);
	if (pFound == nullptr)
	{
		PrintError("meta unload: no plugin has id " + std::to_string(id) + " (see meta list)\n");
		return;
	}
	char error[256] = "";
	if (!pFound->pPlugin->Unload(error, sizeof(error)))
	{
		error[sizeof(error) - 1] = '\0';
		PrintError("meta unload: plugin " + std::to_string(id) +
			" refused to unload: " + (error[0] != '\0' ? error : "no reason given") + "\n");
		return;
	}
	UnregisterAll(*pFound);
	// The library goes with the plugin's record.
	std::erase_if(m_plugins, [&](const Plugin &p) { return p.id == id; });
	Print("Plugin " + std::to_string(id) + " unloaded.\n");
}

void MetamodHost::PrintList() const
{
	std::string text =
		"Listing " + std::to_string(m_plugins.size()) + " plugin" + (m_plugins.size() == 1 ? "" : "s") + ":\n";
	for (const Plugin &plugin : m_plugins)
	{
		text.append("[").append(TwoDigits(plugin.id)).append("] ").append(ModuleText(plugin.pPlugin->GetName()));
		text.append(" (").append(ModuleText(plugin.pPlugin->GetVersion())).append(") by ");
		text.append(ModuleText(plugin.pPlugin->GetAuthor())).append("\n");
	}
	Print(text);
}

void MetamodHost::PrintInfo(PluginId id) const
{
	const Plugin *pPlugin = FindPlugin(id);
	if (pPlugin == nullptr)
	{
		PrintError("meta info: no plugin has id " + std::to_string(id) + " (see meta list)\n");
		return;
	}
	ISmmPlugin *p = pPlugin->pPlugin;
	Print("Plugin " + std::to_string(id) + ": " + ModuleText(p->GetName()) + "\n" +
		"  Version:     " + ModuleText(p->GetVersion()) + "\n" + "  Author:      " + ModuleText(p->GetAuthor()) + "\n" +
		"  Description: " + ModuleText(p->GetDescription()) + "\n" + "  URL:         " + ModuleText(p->GetURL()) +
		"\n" + "  License:     " + ModuleText(p->GetLicense()) + "\n" + "  Date:        " + ModuleText(p->GetDate()) +
		"\n" + "  Log tag:     " + ModuleText(p->GetLogTag()) + "\n" + "  File:        " + pPlugin->module.path + "\n");
}

void MetamodHost::PrintItems(PluginId id, bool commands) const
{
	const Plugin *pPlugin = FindPlugin(id);
	const char *pKind = commands ? "cmds" : "cvars";
	if (pPlugin == nullptr)
	{
		PrintError(std::string("meta ") + pKind + ": no plugin has id " + std::to_string(id) + " (see meta list)\n");
		return;
	}
	const std::vector<ConCommandBase *> &items = commands ? pPlugin->cmds : pPlugin->cvars;
	std::string text = std::string(commands ? "Console commands" : "Console variables") + " of " +
		ModuleText(pPlugin->pPlugin->GetName()) + ": " + std::to_string(items.size()) + "\n";
	for (ConCommandBase *pItem : items)
		text.append("  ").append(ModuleText(pItem->GetName())).append("\n");
	Print(text);
}

// Compares load sequences, not plugin ids, because the loader numbers modules across both hosts
// and the server's shutdown compares the two results. The empty case returns early, as there would
// be no element to read.
std::optional<unsigned> MetamodHost::NewestSequence() const
{
	if (m_plugins.empty())
		return std::nullopt;
	return std::max_element(m_plugins.begin(), m_plugins.end(), [](const Plugin &a, const Plugin &b) {
		return a.module.sequence < b.module.sequence;
	})->module.sequence;
}

// A refusal leaves the plugin listed, so a caller that loops has to check whether NewestSequence
// changed.
void MetamodHost::UnloadNewest()
{
	const std::optional<unsigned> newest = NewestSequence();
	for (const Plugin &plugin : m_plugins)
	{
		if (plugin.module.sequence == newest)
		{
			// Unload erases from the vector being walked, so the loop must end here.
			Unload(plugin.id);
			return;
		}
	}
}

// ArgCount leaves out the command's own name: "meta unload 2" counts 2, with the id in argv[2]. A
// wrong count falls through to the usage text, and the id is parsed once for all four subcommands
// that take one.
void MetamodHost::Meta(const Command &command)
{
	const std::string sub = command.ArgCount() >= 1 ? command.argv[1] : "";
	if (sub == "list" && command.ArgCount() == 1)
		PrintList();
	else if (sub == "load" && command.ArgCount() == 2)
		Load(command.argv[2]);
	else if ((sub == "unload" || sub == "info" || sub == "cvars" || sub == "cmds") && command.ArgCount() == 2)
	{
		const std::optional<PluginId> id = basics::ParseWholeNumber<PluginId>(command.argv[2]);
		if (!id)
			PrintError("meta " + sub + ": \"" + command.argv[2] + "\" is no plugin id (see meta list)\n");
		else if (sub == "unload")
			Unload(*id);
		else if (sub == "info")
			PrintInfo(*id);
		else
			PrintItems(*id, sub == "cmds");
	}
	else
		PrintError(
			"usage: meta load PATH | meta unload ID | meta list | meta info ID | meta cvars ID | meta cmds ID\n");
}

void MetamodHost::AddCommands(Console &console)
{
	console.AddCommand("meta", [this](const Command &command) { Meta(command); });
}
} // namespace testbed
