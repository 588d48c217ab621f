/*
 * Opens module files and keeps their libraries in a map keyed by load sequence. Open resolves the
 * path, loads the file and hands back an OpenedModule, whose destruction or reassignment calls
 * back into the loader to erase the entry. The loader must therefore outlive each module it hands
 * out and stay at the same address.
 */
#include "module_loader.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace testbed
{
// On Linux "addons.d\foo" becomes "addons.d/foo"; its last dot, at 6, lies before the separator at
// 8, so the suffix is added and the result is addons.d/foo_i486.so under the game directory.
std::string ResolveModulePath(const std::string &path, const std::string &gameDir)
{
	std::string text = path;
	std::replace(text.begin(), text.end(), PLATFORM_PATH_SEPARATOR == '/' ? '\\' : '/', PLATFORM_PATH_SEPARATOR);
	// A '.' in a folder name is no extension, and neither is a trailing '.'.
	const size_t fileStart = text.find_last_of(PLATFORM_PATH_SEPARATOR);
	const size_t dot = text.find_last_of('.');
	const bool hasExtension =
		dot != std::string::npos && (fileStart == std::string::npos || dot > fileStart) && dot + 1 < text.size();
	if (!hasExtension)
		text += dynlib::ModuleSuffix();
	std::filesystem::path resolved(text);
	if (resolved.is_relative())
		resolved = std::filesystem::path(gameDir) / resolved;
	return resolved.make_preferred().string();
}

basics::Result<OpenedModule> ModuleLoader::Open(const std::string &path)
{
	const std::string resolved = ResolveModulePath(path, m_gameDir);
	std::error_code error;
	if (!std::filesystem::is_regular_file(resolved, error))
	{
		// A folder of the name as typed, or with the extension, is no missing file.
		std::filesystem::path typed(path);
		if (typed.is_relative())
			typed = std::filesystem::path(m_gameDir) / typed;
		for (const std::filesystem::path &candidate : {std::filesystem::path(resolved), typed.make_preferred()})
		{
			if (std::filesystem::is_directory(candidate, error))
				return basics::Error{candidate.string() + " is a directory, not a module"};
		}
		return basics::Error{"no such file: " + resolved};
	}
	basics::Result<dynlib::Library> library = dynlib::Library::Open(resolved);
	if (!library.Ok())
		return basics::Error{"cannot load " + resolved + ": " + library.ErrorMessage()};
	// Compares opened libraries rather than paths, so a second spelling of the same file is caught
	// too.
	for (const auto &[sequence, loaded] : m_libraries)
	{
		if (loaded.SameAs(library.Value()))
			return basics::Error{resolved + " is loaded already"};
	}
	auto createInterface = reinterpret_cast<CreateInterfaceFn>(library.Value().Symbol("CreateInterface"));
	if (createInterface == nullptr)
		return basics::Error{resolved + " has no CreateInterface export"};
	// A number is taken only once the checks above have passed. Numbers are not reused, so a
	// higher one means a later load.
	const unsigned sequence = m_nextSequence++;
	m_libraries.emplace(sequence, std::move(library.Value()));
	return OpenedModule(*this, sequence, resolved, createInterface);
}

basics::Result<ModuleInterface> ModuleLoader::OpenOffering(const std::string &path, const char *pName)
{
	basics::Result<OpenedModule> opened = Open(path);
	if (!opened.Ok())
		return basics::Error{opened.ErrorMessage()};
	OpenedModule &module = opened.Value();
	// Returning without the interface destroys the opened module, which takes its library out of
	// the map.
	void *pInterface = module.createInterface(pName, nullptr);
	if (pInterface == nullptr)
		return basics::Error{module.path + " does not offer " + pName};
	return ModuleInterface{std::move(module), pInterface};
}

// Clearing the source's loader pointer leaves one owner, so the library is closed once.
OpenedModule::OpenedModule(OpenedModule &&other) noexcept
	: sequence(other.sequence), path(std::move(other.path)), createInterface(other.createInterface),
	  m_pLoader(std::exchange(other.m_pLoader, nullptr))
{
}

// Closes the library held so far before taking over the other. Without the self-check, assigning a
// module to itself would close the library it still needs.
OpenedModule &OpenedModule::operator=(OpenedModule &&other) noexcept
{
	if (this != &other)
	{
		Close();
		sequence = other.sequence;
		path = std::move(other.path);
		createInterface = other.createInterface;
		m_pLoader = std::exchange(other.m_pLoader, nullptr);
	}
	return *this;
}

OpenedModule::~OpenedModule()
{
	Close();
}

void OpenedModule::Close()
{
	if (m_pLoader != nullptr)
		m_pLoader->Close(sequence);
	m_pLoader = nullptr;
}

// Erasing the map entry destroys the Library object; a sequence no longer in the map changes
// nothing.
void ModuleLoader::Close(unsigned sequence)
{
	m_libraries.erase(sequence);
}
} // namespace testbed
