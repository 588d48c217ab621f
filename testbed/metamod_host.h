// The Metamod:Source host: the "meta" command (load, unload, list, info) and the host API
// object handed to each plugin, whose slot 9 registers a console item for that plugin and
// whose slots 11 and 12 print to the server console.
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

// Frees a console item that a Metamod plugin made on its heap and never frees itself;
// runs while the plugin's library is still in memory. One implementation per platform.
void ReleaseHeapItem(ConCommandBase *pItem);

class MetamodHost : public ISmmAPI
{
public:
	MetamodHost(ModuleLoader &loader, CvarRegistry &registry) : m_loader(loader), m_registry(registry) {}
	~MetamodHost() = default;
	MetamodHost(const MetamodHost &) = delete;
	MetamodHost &operator=(const MetamodHost &) = delete;

	bool SDK_THISCALL RegisterConCmdBase(ISmmPlugin *plugin, ConCommandBase *pCommand) override; // 9
	void SDK_THISCALL ConPrint(const char *pText) override;                                          // 11
	void ConPrintf(const char *pFormat, ...) override;                                               // 12

	void Load(const std::string &path);
	void Unload(PluginId id);
	void PrintList() const;
	void PrintInfo(PluginId id) const;

	std::optional<unsigned> NewestSequence() const;
	void UnloadNewest();

	void AddCommands(Console &console);

private:
	struct Plugin
	{
		PluginId id;
		OpenedModule module;
		ISmmPlugin *pPlugin;
	};

	void Meta(const Command &command);
	const Plugin *FindPlugin(PluginId id) const;
	bool IsKnown(const ISmmPlugin *pPlugin) const;
	void ReleaseItems(const Plugin &plugin);

	ModuleLoader &m_loader;
	CvarRegistry &m_registry;
	std::vector<Plugin> m_plugins;
	// The plugin whose load is under way: it may register items before it is listed.
	const ISmmPlugin *m_pLoading = nullptr;
	PluginId m_nextId = 1;
};
} // namespace testbed
