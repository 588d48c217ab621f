// The Metamod:Source host: the "meta" command (load, unload, list, info, cvars, cmds) and
// the host API object handed to each plugin, whose slot 9 registers a console item for that
// plugin, slot 10 takes one back, and slots 11 and 12 print to the server console. As
// Metamod:Source does, it takes a plugin's items out of the registry at unload and never
// frees them: they are the plugin's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ISmmAPI.h"
#include "ISmmPlugin.h"
#include "cvar_registry.h"
#include "module_loader.h"

namespace testbed
{
class Console;
struct Command;

class MetamodHost : public ISmmAPI
{
public:
	MetamodHost(ModuleLoader &loader, CvarRegistry &registry) : m_loader(loader), m_registry(registry) {}
	~MetamodHost() = default;
	MetamodHost(const MetamodHost &) = delete;
	MetamodHost &operator=(const MetamodHost &) = delete;

	// The engine's own factory, as Metamod:Source hands it on.
	CreateInterfaceFn SDK_THISCALL engineFactory(bool syn) override;                               // 1
	bool SDK_THISCALL RegisterConCmdBase(ISmmPlugin *plugin, ConCommandBase *pCommand) override;   // 9
	void SDK_THISCALL UnregisterConCmdBase(ISmmPlugin *plugin, ConCommandBase *pCommand) override; // 10
	void SDK_THISCALL ConPrint(const char *pText) override;                                        // 11
	void ConPrintf(const char *pFormat, ...) override;                                             // 12

	void Load(const std::string &path);
	void Unload(PluginId id);
	void PrintList() const;
	void PrintInfo(PluginId id) const;
	// meta cvars / meta cmds: the plugin's items by name, in the order they were registered.
	void PrintItems(PluginId id, bool commands) const;

	std::optional<unsigned> NewestSequence() const;
	void UnloadNewest();

	void AddCommands(Console &console);

private:
	struct Plugin
	{
		PluginId id;
		OpenedModule module;
		ISmmPlugin *pPlugin;
		std::vector<ConCommandBase *> cvars;
		std::vector<ConCommandBase *> cmds;
	};

	void Meta(const Command &command);
	Plugin *FindPlugin(PluginId id);
	const Plugin *FindPlugin(PluginId id) const;
	// The loaded plugin, or the one whose load is under way; null for any other pointer.
	Plugin *FindPlugin(const ISmmPlugin *pPlugin);
	// Takes the item out of the registry if it says it is registered, as Metamod:Source does.
	void Unregister(ConCommandBase *pItem);
	// Every item recorded for the plugin, variables first, then whatever the plugin put into
	// the registry past the host; the library may go after this.
	void UnregisterAll(Plugin &plugin);

	ModuleLoader &m_loader;
	CvarRegistry &m_registry;
	std::vector<Plugin> m_plugins;
	// The plugin whose load is under way: it may register items before it is listed.
	Plugin *m_pLoading = nullptr;
	PluginId m_nextId = 1;
};
} // namespace testbed
