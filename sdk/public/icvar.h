// The engine's console-variable interface "VEngineCvar003": the registry of console items.
// Slot 5 registers one item; slot 12 is told (variable, old text) after each change of a
// variable's text by the SDK's console-item code.
#ifndef SDK_ICVAR_H
#define SDK_ICVAR_H

#include "iappsystem.h"
#include "platform.h"
#include "tier1/convar.h"

#define VENGINE_CVAR_INTERFACE_VERSION "VEngineCvar003"
#define VENGINE_CVAR_INTERFACE_VERSION_003 VENGINE_CVAR_INTERFACE_VERSION
// A later engine's revision, which this SDK only asks for by name (see the plugin's load).
#define VENGINE_CVAR_INTERFACE_VERSION_004 "VEngineCvar004"

class ICvar : public IAppSystem
{
public:
	// Ignores an item whose next link is set or that reports itself registered.
	virtual void SDK_THISCALL RegisterConCommandBase(ConCommandBase *variable) = 0; // slot 5
	// The value given on the command line as +name, or null.
	virtual const char *SDK_THISCALL GetCommandLineValue(const char *pVariableName) = 0; // 6
	// Case-insensitive; null for a command of that name.
#if defined(SDK_DECLARE_OVERLOADS_GROUPED)
	virtual const ConVar *SDK_THISCALL FindVar(const char *var_name) const = 0; // Windows 7
	virtual ConVar *SDK_THISCALL FindVar(const char *var_name) = 0;             // Windows 8
#else
	virtual ConVar *SDK_THISCALL FindVar(const char *var_name) = 0;             // Linux 7, Windows 8
	virtual const ConVar *SDK_THISCALL FindVar(const char *var_name) const = 0; // Linux 8, Windows 7
#endif
	// The head of the registry's list, linked through each item's next link.
	virtual ConCommandBase *SDK_THISCALL GetCommands() = 0;                                      // 9
	virtual void SDK_THISCALL UnlinkVariables(int flag) = 0;                                     // 10
	virtual void SDK_THISCALL InstallGlobalChangeCallback(FnChangeCallback callback) = 0;        // 11
	virtual void SDK_THISCALL CallGlobalChangeCallback(ConVar *var, const char *pOldString) = 0; // 12

protected:
	~ICvar() {}
};

#endif // SDK_ICVAR_H
