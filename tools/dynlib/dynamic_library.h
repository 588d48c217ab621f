// Loading a module library the way the engine and Metamod:Source do (dlopen / LoadLibrary),
// for the stand-in server and the tests.
#pragma once

#include <string>

#include "result.h"

namespace dynlib
{
class Library
{
public:
	// Loads the library at path, or gives the loader's reason.
	static basics::Result<Library> Open(const std::string &path);

	Library(Library &&other) noexcept;
	Library &operator=(Library &&other) noexcept;
	Library(const Library &) = delete;
	Library &operator=(const Library &) = delete;
	// Unloads the library (dlclose / FreeLibrary).
	~Library();

	// The exported symbol, or null.
	void *Symbol(const char *name) const;
	// Whether both name the same loaded library: the loaders hand out one handle per
	// library, however often it is opened.
	bool SameAs(const Library &other) const { return m_handle == other.m_handle; }

private:
	explicit Library(void *handle) : m_handle(handle) {}
	void Close();

	void *m_handle;
};

// Whether address lies in the image of any library or executable now in memory; false for
// an address in a library that has been unloaded.
bool IsInLoadedImage(const void *address);

// What ends a module's file name on this platform, and what the loaders add to a module
// name without an extension: "_i486.so" (the engine's Linux builds and Metamod:Source)
// or ".dll".
const char *ModuleSuffix();

// The folder of the running executable, ending in a separator.
std::string ExecutableDirectory();

// name with the module suffix, in the folder of the running executable.
std::string BesideExecutable(const std::string &name);
} // namespace dynlib
