// The vstdlib stand-in: its own console-variable registry, an ICvar "VEngineCvar003", and
// the one the engine installs in its place.
#include <atomic>
#include <string.h>

#include "icvar.h"
#include "vstdlib/cvar.h"
#include "vstdlib/cvar_list.h"

namespace
{
class CDefaultCvar : public ICvar
{
public:
	bool SDK_THISCALL Connect(CreateInterfaceFn) override { return true; }
	void SDK_THISCALL Disconnect() override {}
	void *SDK_THISCALL QueryInterface(const char *pInterfaceName) override
	{
		return strcmp(pInterfaceName, VENGINE_CVAR_INTERFACE_VERSION) == 0 ? this : nullptr;
	}
	InitReturnVal_t SDK_THISCALL Init() override
	{
		m_fnGlobalChangeCallback = nullptr;
		return INIT_OK;
	}
	void SDK_THISCALL Shutdown() override {}

	void SDK_THISCALL RegisterConCommandBase(ConCommandBase *variable) override
	{
		ConVar *pFound = nullptr;
		m_List.Register(variable, &pFound);
	}
	// No command line reaches this stand-in.
	const char *SDK_THISCALL GetCommandLineValue(const char *) override { return nullptr; }
	ConVar *SDK_THISCALL FindVar(const char *var_name) override { return m_List.FindVar(var_name); }
	const ConVar *SDK_THISCALL FindVar(const char *var_name) const override { return m_List.FindVar(var_name); }
	ConCommandBase *SDK_THISCALL GetCommands() override { return m_List.Head(); }
	// The registry keeps every item; taking items out is their host's.
	void SDK_THISCALL UnlinkVariables(int) override {}
	void SDK_THISCALL InstallGlobalChangeCallback(FnChangeCallback callback) override
	{
		m_fnGlobalChangeCallback = callback;
	}
	void SDK_THISCALL CallGlobalChangeCallback(ConVar *var, const char *pOldString) override
	{
		if (m_fnGlobalChangeCallback != nullptr)
			m_fnGlobalChangeCallback(var, pOldString);
	}

private:
	CCvarList m_List;
	FnChangeCallback m_fnGlobalChangeCallback = nullptr;
};

CDefaultCvar s_Cvar;
std::atomic<ICvar *> s_pInstalledCvar{nullptr};
} // namespace

ICvar *GetCVarIF(void)
{
	ICvar *pInstalled = s_pInstalledCvar.load();
	return pInstalled != nullptr ? pInstalled : &s_Cvar;
}

void SetCVarIF(ICvar *pCvar)
{
	s_pInstalledCvar.store(pCvar);
}
