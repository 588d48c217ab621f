#include "metamod_host.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "console.h"
#include "tier1/convar.h"

namespace testbed
{
namespace
{
std::string TwoDigits(PluginId id)
{
	char text[16];
	std::snprintf(text, sizeof(text), "%02d", id);
	return text;
}

std::optional<PluginId> ParseId(const Command &command)
{
	PluginId id = 0;
	const std::string &text = command.argv[2];
	const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
	if (ec != std::errc() || end != text.data() + text.size())
		return std::nullopt;
	return id;
}
} // namespace

bool MetamodHost::RegisterConCmdBase(ISmmPlugin *plugin, ConCommandBase *pCommand)
{
	if (pCommand == nullptr)
		return false;
	if (!IsKnown(plugin))
	{
		PrintError("A Metamod plugin that is not loaded tried to register \"" + ModuleText(pCommand->GetName()) +
			"\"; refused\n");
		return false;
	}
	return m_registry.Register(pCommand, plugin);
}

void MetamodHost::ConPrint(const char *pText)
{
	Print(ModuleText(pText));
}

void MetamodHost::ConPrintf(const char *pFormat, ...)
{
	if (pFormat == nullptr)
		return;
	va_list args;
	va_start(args, pFormat);
	va_list measure;
	va_copy(measure, args);
	const int length = std::vsnprintf(nullptr, 0, pFormat, measure);
	va_end(measure);
	if (length > 0)
	{
		std::vector<char> text(static_cast<size_t>(length) + 1);
		std::vsnprintf(text.data(), text.size(), pFormat, args);
		Print(text.data());
	}
	va_end(args);
}

bool MetamodHost::IsKnown(const ISmmPlugin *pPlugin) const
{
	return pPlugin != nullptr &&
		(pPlugin == m_pLoading ||
			std::any_of(m_plugins.begin(), m_plugins.end(), [&](const Plugin &p) { return p.pPlugin == pPlugin; }));
}

const MetamodHost::Plugin *MetamodHost::FindPlugin(PluginId id) const
{
	for (const Plugin &plugin : m_plugins)
	{
		if (plugin.id == id)
			return &plugin;
	}
	return nullptr;
}

void MetamodHost::Load(const std::string &path)
{
	Result<OpenedModule> opened = m_loader.Open(path);
	if (!opened.Ok())
	{
		PrintError("meta load: " + opened.ErrorMessage() + "\n");
		return;
	}
	const OpenedModule module = opened.Value();
	auto *pPlugin = static_cast<ISmmPlugin *>(module.createInterface(PLAPI_NAME, nullptr));
	if (pPlugin == nullptr)
	{
		m_loader.Close(module.sequence);
		PrintError("meta load: " + module.path + " does not offer " PLAPI_NAME "\n");
		return;
	}
	const int apiVersion = pPlugin->GetApiVersion();
	if (apiVersion != PLAPI_VERSION)
	{
		m_loader.Close(module.sequence);
		PrintError("meta load: " + module.path + " speaks plugin API version " + std::to_string(apiVersion) +
			"; this host speaks " + std::to_string(PLAPI_VERSION) + "\n");
		return;
	}

	const PluginId id = m_nextId++;
	char error[256] = "";
	bool loaded = false;
	{
		m_pLoading = pPlugin;
		CvarRegistry::OwnerScope owner(m_registry, pPlugin);
		loaded = pPlugin->Load(id, this, error, sizeof(error), true);
		m_pLoading = nullptr;
	}
	const Plugin plugin{id, module, pPlugin};
	if (!loaded)
	{
		ReleaseItems(plugin);
		m_loader.Close(module.sequence);
		error[sizeof(error) - 1] = '\0';
		PrintError("meta load: " + module.path + " refused to load: " + (error[0] != '\0' ? error : "no reason given") +
			"\n");
		return;
	}
	m_plugins.push_back(plugin);
	// Loaded while the server runs, so every other plugin is there already.
	pPlugin->AllPluginsLoaded();
	Print("Plugin \"" + ModuleText(pPlugin->GetName()) + "\" loaded with id " + std::to_string(id) + ".\n");
}

void MetamodHost::ReleaseItems(const Plugin &plugin)
{
	for (ConCommandBase *pItem : m_registry.RemoveOwnedBy(plugin.pPlugin))
	{
		// An item inside the library's image is static and goes with the library.
		if (!m_loader.Contains(plugin.module.sequence, pItem))
			ReleaseHeapItem(pItem);
	}
}

void MetamodHost::Unload(PluginId id)
{
	const Plugin *pFound = FindPlugin(id);
	if (pFound == nullptr)
	{
		PrintError("meta unload: no plugin has id " + std::to_string(id) + " (see meta list)\n");
		return;
	}
	const Plugin plugin = *pFound;
	char error[256] = "";
	if (!plugin.pPlugin->Unload(error, sizeof(error)))
	{
		error[sizeof(error) - 1] = '\0';
		PrintError("meta unload: plugin " + std::to_string(id) + " refused to unload: " +
			(error[0] != '\0' ? error : "no reason given") + "\n");
		return;
	}
	std::erase_if(m_plugins, [&](const Plugin &p) { return p.id == id; });
	ReleaseItems(plugin);
	m_loader.Close(plugin.module.sequence);
	Print("Plugin " + std::to_string(id) + " unloaded.\n");
}

void MetamodHost::PrintList() const
{
	std::string text = "Listing " + std::to_string(m_plugins.size()) + " plugin" + (m_plugins.size() == 1 ? "" : "s") + ":\n";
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
		"  Version:     " + ModuleText(p->GetVersion()) + "\n" +
		"  Author:      " + ModuleText(p->GetAuthor()) + "\n" +
		"  Description: " + ModuleText(p->GetDescription()) + "\n" +
		"  URL:         " + ModuleText(p->GetURL()) + "\n" +
		"  License:     " + ModuleText(p->GetLicense()) + "\n" +
		"  Date:        " + ModuleText(p->GetDate()) + "\n" +
		"  Log tag:     " + ModuleText(p->GetLogTag()) + "\n" +
		"  File:        " + pPlugin->module.path + "\n");
}

std::optional<unsigned> MetamodHost::NewestSequence() const
{
	if (m_plugins.empty())
		return std::nullopt;
	return std::max_element(m_plugins.begin(), m_plugins.end(), [](const Plugin &a, const Plugin &b) {
		return a.module.sequence < b.module.sequence;
	})->module.sequence;
}

void MetamodHost::UnloadNewest()
{
	for (const Plugin &plugin : m_plugins)
	{
		if (plugin.module.sequence == NewestSequence())
		{
			Unload(plugin.id);
			return;
		}
	}
}

void MetamodHost::Meta(const Command &command)
{
	const std::string sub = command.ArgCount() >= 1 ? command.argv[1] : "";
	if (sub == "list" && command.ArgCount() == 1)
		PrintList();
	else if (sub == "load" && command.ArgCount() == 2)
		Load(command.argv[2]);
	else if ((sub == "unload" || sub == "info") && command.ArgCount() == 2)
	{
		const std::optional<PluginId> id = ParseId(command);
		if (!id)
			PrintError("meta " + sub + ": \"" + command.argv[2] + "\" is no plugin id (see meta list)\n");
		else if (sub == "unload")
			Unload(*id);
		else
			PrintInfo(*id);
	}
	else
		PrintError("usage: meta load PATH | meta unload ID | meta list | meta info ID\n");
}

void MetamodHost::AddCommands(Console &console)
{
	console.AddCommand("meta", [this](const Command &command) { Meta(command); });
}
} // namespace testbed
