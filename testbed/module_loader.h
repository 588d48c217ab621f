// Module libraries in memory, for both plugin hosts: finding the file the way the engine
// does (relative to the game directory, platform extension added), its CreateInterface
// export, and really unloading it again.
#pragma once

#include <map>
#include <string>

#include "dynamic_library.h"
#include "interface.h"
#include "result.h"

namespace testbed
{
struct OpenedModule
{
	unsigned sequence;   // load order across both hosts; names the library for Close
	std::string path;    // the file that was loaded
	CreateInterfaceFn createInterface;
};

// PATH as an operator types it: relative paths lie under the game directory, and the
// platform extension is added when the name lacks it.
std::string ResolveModulePath(const std::string &path, const std::string &gameDir);

class ModuleLoader
{
public:
	explicit ModuleLoader(std::string gameDir) : m_gameDir(std::move(gameDir)) {}

	// Refuses a library that is in memory already: it would hand out the same plugin
	// object, and the engine never loads one plugin twice.
	Result<OpenedModule> Open(const std::string &path);
	void Close(unsigned sequence);
	bool Contains(unsigned sequence, const void *address) const;

private:
	std::string m_gameDir;
	std::map<unsigned, dynlib::Library> m_libraries;
	unsigned m_nextSequence = 1;
};
} // namespace testbed
