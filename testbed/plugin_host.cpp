#include "plugin_host.h"

#include "console.h"
#include "engine_server.h"
#include "whole_number.h"

namespace testbed
{
void ServerPluginHost::Load(const std::string &path)
{
	basics::Result<ModuleInterface> opened = m_loader.OpenOffering(path, INTERFACEVERSION_ISERVERPLUGINCALLBACKS);
	if (!opened.Ok())
	{
		PrintError("plugin_load: " + opened.ErrorMessage() + "\n");
		return;
	}
	OpenedModule module = std::move(opened.Value().module);
	auto *pCallbacks = static_cast<IServerPluginCallbacks *>(opened.Value().pInterface);
	bool loaded = false;
	{
		// Whatever the plugin registers while it loads is its own.
		CvarRegistry::OwnerScope owner(m_registry, pCallbacks);
		loaded = pCallbacks->Load(EngineFactory, GameFactory);
	}
	if (!loaded)
	{
		// A refusing plugin may have registered items already; they go now, while the local module
		// still holds the library.
		m_registry.UnregisterOwnedBy(pCallbacks);
		PrintError("plugin_load: " + module.path + " refused to load\n");
		return;
	}
	m_plugins.push_back({std::move(module), pCallbacks, false});
	Print("Loaded plugin " + std::to_string(m_plugins.size() - 1) + ": \"" +
		ModuleText(pCallbacks->GetPluginDescription()) + "\"\n");
}

// The index must be in range; ParseIndex or UnloadNewest sees to that.
void ServerPluginHost::Unload(size_t index)
{
	{
		// Moving the record out first keeps the library open through the plugin's Unload and the
		// registry clean-up, and the erase then closes nothing. The inner block ends the record's
		// life, so the library is gone before the message is printed.
		Plugin plugin = std::move(m_plugins[index]);
		m_plugins.erase(m_plugins.begin() + static_cast<std::ptrdiff_t>(index));
		plugin.pCallbacks->Unload();
		// The items live in the library's memory: they leave the registry before it goes
		// with plugin.
		m_registry.UnregisterOwnedBy(plugin.pCallbacks);
	}
	Print("Unloaded plugin " + std::to_string(index) + "\n");
}

// Asking for the state the plugin is already in is an error and does not reach the plugin, so
// Pause and UnPause alternate.
void ServerPluginHost::SetPaused(size_t index, bool paused)
{
	Plugin &plugin = m_plugins[index];
	if (plugin.paused == paused)
	{
		PrintError(
			std::string("Plugin ") + std::to_string(index) + (paused ? " is paused already\n" : " is not paused\n"));
		return;
	}
	if (paused)
		plugin.pCallbacks->Pause();
	else
		plugin.pCallbacks->UnPause();
	plugin.paused = paused;
	Print(std::string(paused ? "Paused" : "Unpaused") + " plugin " + std::to_string(index) + "\n");
}

void ServerPluginHost::PrintList() const
{
	std::string text = "Loaded plugins:\n---------------------\n";
	for (size_t i = 0; i < m_plugins.size(); ++i)
	{
		text += std::to_string(i) + ": \"" + ModuleText(m_plugins[i].pCallbacks->GetPluginDescription()) + "\"" +
			(m_plugins[i].paused ? " (paused)" : "") + "\n";
	}
	text += "---------------------\n";
	Print(text);
}

// Paused plugins are told as well, unlike in GameFrame.
void ServerPluginHost::SetCommandClient(int client)
{
	for (const Plugin &plugin : m_plugins)
		plugin.pCallbacks->SetCommandClient(client);
}

void ServerPluginHost::GameFrame()
{
	ForEachRunning([](IServerPluginCallbacks *pCallbacks) { pCallbacks->GameFrame(true); });
}

bool ServerPluginHost::ClientConnect(
	edict_t *pEdict, const std::string &name, const std::string &address, std::string &reject)
{
	// One answer shared by all, as the engine asks: a plugin that stops the round has the
	// last word; otherwise any one may have set it to false.
	bool allow = true;
	char text[256] = "";
	for (const Plugin &plugin : m_plugins)
	{
		if (plugin.paused)
			continue;
		if (plugin.pCallbacks->ClientConnect(&allow, pEdict, name.c_str(), address.c_str(), text, sizeof(text)) ==
			PLUGIN_STOP)
			break;
	}
	text[sizeof(text) - 1] = '\0';
	reject = text;
	return allow;
}

void ServerPluginHost::ClientPutInServer(edict_t *pEdict, const std::string &name)
{
	ForEachRunning([&](IServerPluginCallbacks *pCallbacks) { pCallbacks->ClientPutInServer(pEdict, name.c_str()); });
}

void ServerPluginHost::ClientActive(edict_t *pEdict)
{
	ForEachRunning([&](IServerPluginCallbacks *pCallbacks) { pCallbacks->ClientActive(pEdict); });
}

void ServerPluginHost::ClientDisconnect(edict_t *pEdict)
{
	ForEachRunning([&](IServerPluginCallbacks *pCallbacks) { pCallbacks->ClientDisconnect(pEdict); });
}

std::optional<unsigned> ServerPluginHost::NewestSequence() const
{
	if (m_plugins.empty())
		return std::nullopt;
	// The loader numbers from 1, so 0 lies below every real sequence.
	unsigned newest = 0;
	for (const Plugin &plugin : m_plugins)
		newest = std::max(newest, plugin.module.sequence);
	return newest;
}

void ServerPluginHost::UnloadNewest()
{
	const std::optional<unsigned> newest = NewestSequence();
	for (size_t i = 0; i < m_plugins.size(); ++i)
	{
		if (m_plugins[i].module.sequence == newest)
		{
			Unload(i);
			// The erase in Unload has shifted the vector, so the search must not go on.
			return;
		}
	}
}

// Expects the command name plus one argument and prints the reason whenever it returns nothing.
// With three plugins loaded, 2 is accepted and 3 is refused, so callers can use the result on
// m_plugins unchecked.
std::optional<size_t> ServerPluginHost::ParseIndex(const char *pCommand, const std::vector<std::string> &argv) const
{
	if (argv.size() != 2)
	{
		PrintError(std::string("usage: ") + pCommand + " INDEX (see plugin_print)\n");
		return std::nullopt;
	}
	const std::string &text = argv[1];
	const std::optional<size_t> index = basics::ParseWholeNumber<size_t>(text);
	if (!index)
	{
		PrintError(std::string(pCommand) + ": \"" + text + "\" is no plugin index (see plugin_print)\n");
		return std::nullopt;
	}
	if (*index >= m_plugins.size())
	{
		PrintError(std::string(pCommand) + ": no plugin has index " + text + " (see plugin_print)\n");
		return std::nullopt;
	}
	return index;
}

void ServerPluginHost::AddCommands(Console &console)
{
	// The handlers capture this, so the host must live as long as the console can run them.
	console.AddCommand("plugin_load", [this](const Command &command) {
		if (command.ArgCount() != 1)
			PrintError("usage: plugin_load PATH\n");
		else
			Load(command.argv[1]);
	});
	console.AddCommand("plugin_unload", [this](const Command &command) {
		// Tests whether an index came back, not its value, so index 0 works like the others.
		if (const auto index = ParseIndex("plugin_unload", command.argv))
			Unload(*index);
	});
	console.AddCommand("plugin_pause", [this](const Command &command) {
		if (const auto index = ParseIndex("plugin_pause", command.argv))
			SetPaused(*index, true);
	});
	console.AddCommand("plugin_unpause", [this](const Command &command) {
		if (const auto index = ParseIndex("plugin_unpause", command.argv))
			SetPaused(*index, false);
	});
	console.AddCommand("plugin_print", [this](const Command &) { PrintList(); });
}
} // namespace testbed
