// The engine's server-plugin host: plugin_load, plugin_unload, plugin_pause,
// plugin_unpause and plugin_print, and the engine's calls into each loaded plugin.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cvar_registry.h"
#include "iserverplugin.h"
#include "module_loader.h"

namespace testbed
{
class Console;

class ServerPluginHost
{
public:
	ServerPluginHost(ModuleLoader &loader, CvarRegistry &registry) : m_loader(loader), m_registry(registry) {}

	void Load(const std::string &path);
	void Unload(size_t index);
	void SetPaused(size_t index, bool paused);
	void PrintList() const;

	// Slot 12 of every loaded plugin.
	void SetCommandClient(int client);
	// Slot 7 of every plugin that is not paused, once per frame.
	void GameFrame();
	// A client's arrival and departure, told to every plugin that is not paused. Connect
	// answers false, with the reason in reject, when a plugin refused the client; one that
	// returns PLUGIN_STOP ends the round.
	bool ClientConnect(edict_t *pEdict, const std::string &name, const std::string &address, std::string &reject);
	void ClientPutInServer(edict_t *pEdict, const std::string &name);
	void ClientActive(edict_t *pEdict);
	void ClientDisconnect(edict_t *pEdict);

	// Load order of the newest plugin, for unloading everything in reverse at shutdown.
	std::optional<unsigned> NewestSequence() const;
	void UnloadNewest();

	void AddCommands(Console &console);

private:
	struct Plugin
	{
		OpenedModule module;
		IServerPluginCallbacks *pCallbacks;
		bool paused;
	};

	// Calls call with each plugin that is not paused, in load order.
	template <typename Call> void ForEachRunning(const Call &call) const
	{
		for (const Plugin &plugin : m_plugins)
		{
			if (!plugin.paused)
				call(plugin.pCallbacks);
		}
	}
	// The index typed after a command, or nothing with an error line.
	std::optional<size_t> ParseIndex(const char *pCommand, const std::vector<std::string> &argv) const;

	ModuleLoader &m_loader;
	CvarRegistry &m_registry;
	std::vector<Plugin> m_plugins;
};
} // namespace testbed
