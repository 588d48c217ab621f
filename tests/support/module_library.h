// A module's library as a host opens it: the file, its CreateInterface, and the one
// interface the host asks it for.
#pragma once

#include <optional>
#include <string>

#include "dynamic_library.h"
#include "interface.h"

struct ModuleLibrary
{
	dynlib::Library library;
	CreateInterfaceFn pfnCreateInterface;
	void *pInterface;
};

// The file at path (dynlib::BesideExecutable names a module beside the test). Empty, with
// the reason in error, when the library cannot be loaded or offers no such interface.
inline std::optional<ModuleLibrary> OpenModuleLibrary(
	const std::string &path, const char *pInterfaceName, std::string &error)
{
	basics::Result<dynlib::Library> library = dynlib::Library::Open(path);
	if (!library.Ok())
	{
		error = library.ErrorMessage();
		return std::nullopt;
	}
	auto pfnCreate = reinterpret_cast<CreateInterfaceFn>(library.Value().Symbol("CreateInterface"));
	if (pfnCreate == nullptr)
	{
		error = path + " exports no CreateInterface";
		return std::nullopt;
	}
	void *pInterface = pfnCreate(pInterfaceName, nullptr);
	if (pInterface == nullptr)
	{
		error = path + " offers no " + pInterfaceName;
		return std::nullopt;
	}
	return ModuleLibrary{std::move(library.Value()), pfnCreate, pInterface};
}
