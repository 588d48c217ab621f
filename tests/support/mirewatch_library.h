// mirewatch_mm loaded as Metamod:Source loads it: the library file beside the test,
// CreateInterface, and the ISmmPlugin slots called by number with the host's convention.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "host_slots.h"
#include "metamod/ISmmAPI.h"
#include "metamod/ISmmPlugin.h"
#include "module_library.h"
#include "raw_slot.h"

class MirewatchLibrary
{
public:
	// Empty, with the loader's reason in error, when the library cannot be loaded.
	static std::optional<MirewatchLibrary> Open(std::string &error)
	{
		std::optional<ModuleLibrary> module =
			OpenModuleLibrary(dynlib::BesideExecutable("mirewatch_mm"), PLAPI_NAME, error);
		if (!module)
			return std::nullopt;
		return MirewatchLibrary(std::move(module->library), module->pfnCreateInterface, module->pInterface);
	}

	void *CreateInterface(const char *pName, int *pReturnCode) const
	{
		return m_pfnCreateInterface(pName, pReturnCode);
	}
	void *Plugin() const { return m_pPlugin; }

	template <typename R, typename... Args> R Call(int hostSlot, Args... args) const
	{
		return raw_slot::Call<R, Args...>(m_pPlugin, raw_slot::VtableIndex(hostSlot, SMM_SLOT_DESTRUCTOR), args...);
	}

	// With the host API object as its second argument.
	bool Load(ISmmAPI *pHost, char *error, size_t maxlength, bool late = false) const
	{
		return Call<bool, int, void *, char *, size_t, bool>(SMM_SLOT_LOAD, 0, pHost, error, maxlength, late);
	}

	// The running query, unload, pause and unpause take an error buffer.
	bool CallWithErrorBuffer(int hostSlot, char *error, size_t maxlength) const
	{
		return Call<bool, char *, size_t>(hostSlot, error, maxlength);
	}

	bool Unload() const
	{
		char error[64] = "";
		return CallWithErrorBuffer(SMM_SLOT_UNLOAD, error, sizeof(error));
	}

	// SMM_SLOT_AUTHOR to SMM_SLOT_LOG_TAG.
	const char *Text(int hostSlot) const { return Call<const char *>(hostSlot); }

private:
	MirewatchLibrary(dynlib::Library library, CreateInterfaceFn pfnCreate, void *pPlugin)
		: m_Library(std::move(library)), m_pfnCreateInterface(pfnCreate), m_pPlugin(pPlugin)
	{
	}

	dynlib::Library m_Library;
	CreateInterfaceFn m_pfnCreateInterface;
	void *m_pPlugin;
};
