// quenchline loaded as the engine loads it: the library file beside the test, its
// CreateInterface, and the server-plugin slots 0 (load) and 1 (unload) called by number,
// with substitute engine and game factories.
#pragma once

#include <optional>
#include <string>

#include "eiface.h"
#include "fake_engine_server.h"
#include "module_library.h"
#include "raw_slot.h"
#include "recording_cvar.h"

// The engine's interfaces as plugin load asks for them: the five it needs, nothing else;
// the game offers nothing.
struct SubstituteFactories
{
	static inline FakeEngineServer engineServer; // a dedicated server with an empty game directory
	static inline RecordingCvar cvar;
	static inline int opaqueInterface; // helpers, trace and random: asked for, never called here

	static void *Engine(const char *pName, int *)
	{
		const std::string name = pName;
		if (name == "VEngineServer021")
			return static_cast<IVEngineServer *>(&engineServer);
		if (name == "VEngineCvar003")
			return static_cast<ICvar *>(&cvar);
		if (name == "ISERVERPLUGINHELPERS001" || name == "EngineTraceServer003" || name == "VEngineRandom001")
			return &opaqueInterface;
		return nullptr;
	}

	static void *Game(const char *, int *) { return nullptr; }
};

class QuenchlineLibrary
{
public:
	// Empty, with the reason in error, when the library or its plugin object is missing.
	static std::optional<QuenchlineLibrary> Open(std::string &error)
	{
		std::optional<ModuleLibrary> module = OpenModuleLibrary("quenchline", "ISERVERPLUGINCALLBACKS002", error);
		if (!module)
			return std::nullopt;
		return QuenchlineLibrary(std::move(module->library), module->pInterface);
	}

	bool Load() const
	{
		return raw_slot::Call<bool, CreateInterfaceFn, CreateInterfaceFn>(
			m_pPlugin, 0, SubstituteFactories::Engine, SubstituteFactories::Game);
	}

	void Unload() const { raw_slot::Call<void>(m_pPlugin, 1); }

private:
	QuenchlineLibrary(dynlib::Library library, void *pPlugin) : m_Library(std::move(library)), m_pPlugin(pPlugin) {}

	dynlib::Library m_Library;
	void *m_pPlugin;
};
