// Module libraries in memory, for both plugin hosts: finding the file the way Metamod:Source
// 1.4 does (relative to the game directory, the module suffix added to a name without an
// extension), its CreateInterface export, and really unloading it again.
#pragma once

#include <map>
#include <string>

#include "dynamic_library.h"
#include "interface.h"
#include "result.h"

namespace testbed
{
class ModuleLoader;

// A library the loader holds in memory, until this goes: a host keeps it as long as the
// plugin is loaded, and a load that fails lets it go on every path.
class OpenedModule
{
public:
	OpenedModule(ModuleLoader &loader, unsigned sequence_, std::string path_, CreateInterfaceFn createInterface_)
		: sequence(sequence_), path(std::move(path_)), createInterface(createInterface_), m_pLoader(&loader)
	{
	}
	OpenedModule(OpenedModule &&other) noexcept;
	OpenedModule &operator=(OpenedModule &&other) noexcept;
	OpenedModule(const OpenedModule &) = delete;
	OpenedModule &operator=(const OpenedModule &) = delete;
	~OpenedModule();

	unsigned sequence; // load order across both hosts
	std::string path;  // the file that was loaded
	CreateInterfaceFn createInterface;

private:
	void Close();

	ModuleLoader *m_pLoader; // null once moved from
};

// PATH as an operator types it or a .vdf names it: either separator; relative paths lie
// under the game directory; a file name without an extension (none, or only a trailing
// '.') gets "_i486.so" on Linux and ".dll" on Windows, and any other is used as given.
// The engine's own loader is taken to follow the same rule: a name with its extension
// loads whether a loader uses it as given or adds a suffix only to bare names.
std::string ResolveModulePath(const std::string &path, const std::string &gameDir);

// A module with the interface a host asked it for.
struct ModuleInterface
{
	OpenedModule module;
	void *pInterface;
};

class ModuleLoader
{
public:
	explicit ModuleLoader(std::string gameDir) : m_gameDir(std::move(gameDir)) {}

	// Refuses a library that is in memory already: it would hand out the same plugin
	// object, and the engine never loads one plugin twice.
	basics::Result<OpenedModule> Open(const std::string &path);
	// Open, then the module's CreateInterface for pName; a module that does not offer it
	// leaves memory again.
	basics::Result<ModuleInterface> OpenOffering(const std::string &path, const char *pName);

private:
	friend class OpenedModule;
	void Close(unsigned sequence);

	std::string m_gameDir;
	std::map<unsigned, dynlib::Library> m_libraries;
	unsigned m_nextSequence = 1;
};
} // namespace testbed
