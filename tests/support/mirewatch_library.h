// mirewatch_mm loaded as Metamod:Source loads it: the library file beside the test,
// CreateInterface, and the ISmmPlugin slots called by number with the host's convention.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "metamod/ISmmAPI.h"
#include "module_library.h"
#include "raw_slot.h"

class MirewatchLibrary
{
public:
	static constexpr int kDestructorSlot = 1;

	// Empty, with the loader's reason in error, when the library cannot be loaded.
	static std::optional<MirewatchLibrary> Open(std::string &error)
	{
		std::optional<ModuleLibrary> module = OpenModuleLibrary("mirewatch_mm", "ISmmPlugin", error);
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
		return raw_slot::Call<R, Args...>(m_pPlugin, raw_slot::VtableIndex(hostSlot, kDestructorSlot), args...);
	}

	// Slot 2, with the host API object as its second argument.
	bool Load(ISmmAPI *pHost, char *error, size_t maxlength, bool late = false) const
	{
		return Call<bool, int, void *, char *, size_t, bool>(2, 0, pHost, error, maxlength, late);
	}

	// Slots 3 to 6 (running query, unload, pause, unpause) take an error buffer.
	bool CallWithErrorBuffer(int hostSlot, char *error, size_t maxlength) const
	{
		return Call<bool, char *, size_t>(hostSlot, error, maxlength);
	}

	bool Unload() const
	{
		char error[64] = "";
		return CallWithErrorBuffer(4, error, sizeof(error));
	}

	// Slots 7 to 14.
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
