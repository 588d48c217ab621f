// quenchline loaded as the engine loads it: the library file beside the test, its
// CreateInterface, and the server-plugin slots load and unload called by number, with the
// substitute engine and game factories.
#pragma once

#include <optional>
#include <string>

#include "engine_factories.h"
#include "host_slots.h"
#include "iserverplugin.h"
#include "module_library.h"
#include "raw_slot.h"

class QuenchlineLibrary
{
public:
	// Empty, with the reason in error, when the library or its plugin object is missing.
	static std::optional<QuenchlineLibrary> Open(std::string &error)
	{
		std::optional<ModuleLibrary> module =
			OpenModuleLibrary(dynlib::BesideExecutable("quenchline"), INTERFACEVERSION_ISERVERPLUGINCALLBACKS, error);
		if (!module)
			return std::nullopt;
		return QuenchlineLibrary(std::move(module->library), module->pInterface);
	}

	bool Load() const
	{
		return raw_slot::Call<bool, CreateInterfaceFn, CreateInterfaceFn>(
			m_pPlugin, SLOT_LOAD, EngineFactories::Engine, EngineFactories::Game);
	}

	void Unload() const { raw_slot::Call<void>(m_pPlugin, SLOT_UNLOAD); }
	void SetCommandClient(int index) const { raw_slot::Call<void>(m_pPlugin, SLOT_SET_COMMAND_CLIENT, index); }

private:
	QuenchlineLibrary(dynlib::Library library, void *pPlugin) : m_Library(std::move(library)), m_pPlugin(pPlugin) {}

	dynlib::Library m_Library;
	void *m_pPlugin;
};
