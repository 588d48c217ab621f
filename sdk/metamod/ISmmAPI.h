// The Metamod:Source host API object handed to a plugin at load: 29 slots, no destructor and
// no overloads, the same numbers on both ABIs. This system calls slot 9 (register a console
// item), slot 11 (plain print) and slot 12 (formatted print); a stand-in host implements
// those three and slot 10 (take an item back out); every other slot answers nothing there. The variadic slots (0, 12, 21,
// 22) are cdecl with the object as first argument on Windows, the others thiscall.
#ifndef METAMOD_ISMMAPI_H
#define METAMOD_ISMMAPI_H

#include <stddef.h>

#include "edict.h"
#include "interface.h"
#include "platform.h"

class ConCommandBase;
class IConCommandBaseAccessor;
class ISmmPlugin;
class IMetamodListener;
class CGlobalVars;

typedef int PluginId;

enum META_RES
{
	MRES_IGNORED = 0,
	MRES_HANDLED,
	MRES_OVERRIDE,
	MRES_SUPERCEDE
};

class ISmmAPI
{
public:
	virtual void LogMsg(ISmmPlugin *, const char *, ...) {} // 0
	virtual CreateInterfaceFn SDK_THISCALL engineFactory(bool syn = true)
	{
		(void)syn;
		return 0;
	} // 1
	virtual CreateInterfaceFn SDK_THISCALL physicsFactory(bool syn = true)
	{
		(void)syn;
		return 0;
	} // 2
	virtual CreateInterfaceFn SDK_THISCALL fileSystemFactory(bool syn = true)
	{
		(void)syn;
		return 0;
	} // 3
	virtual CreateInterfaceFn SDK_THISCALL serverFactory(bool syn = true)
	{
		(void)syn;
		return 0;
	}                                                                                 // 4
	virtual CGlobalVars *SDK_THISCALL pGlobals() { return 0; }                        // 5
	virtual void SDK_THISCALL SetLastMetaReturn(META_RES) {}                          // 6
	virtual META_RES SDK_THISCALL GetLastMetaReturn() { return MRES_IGNORED; }        // 7
	virtual IConCommandBaseAccessor *SDK_THISCALL GetCvarBaseAccessor() { return 0; } // 8
	// Registers a plugin's console item with the engine; the host keeps it with the plugin.
	virtual bool SDK_THISCALL RegisterConCmdBase(ISmmPlugin *plugin, ConCommandBase *pCommand) = 0;       // 9
	virtual void SDK_THISCALL UnregisterConCmdBase(ISmmPlugin *, ConCommandBase *) {}                     // 10
	virtual void SDK_THISCALL ConPrint(const char *pText) = 0;                                            // 11
	virtual void ConPrintf(const char *pFormat, ...) __attribute__((format(printf, 2, 3))) = 0;           // 12
	virtual bool SDK_THISCALL RemotePrintingAvailable() { return false; }                                 // 13
	virtual void SDK_THISCALL GetApiVersions(int &, int &, int &, int &) {}                               // 14
	virtual void SDK_THISCALL GetShVersions(int &, int &) {}                                              // 15
	virtual void SDK_THISCALL AddListener(ISmmPlugin *, IMetamodListener *) {}                            // 16
	virtual void *SDK_THISCALL MetaFactory(const char *, int *, PluginId *) { return 0; }                 // 17
	virtual int SDK_THISCALL FormatIface(char *, unsigned int) { return 0; }                              // 18
	virtual void *SDK_THISCALL InterfaceSearch(CreateInterfaceFn, const char *, int, int *) { return 0; } // 19
	virtual const char *SDK_THISCALL GetBaseDir() { return 0; }                                           // 20
	virtual void PathFormat(char *, size_t, const char *, ...) {}                                         // 21
	virtual void ClientConPrintf(edict_t *, const char *, ...) {}                                         // 22
	virtual void *SDK_THISCALL VInterfaceMatch(CreateInterfaceFn, const char *, int min = -1)             // 23
	{
		(void)min;
		return 0;
	}
	virtual void SDK_THISCALL EnableVSPListener() {}             // 24
	virtual int SDK_THISCALL GetGameDLLVersion() { return 0; }   // 25
	virtual int SDK_THISCALL GetUserMessageCount() { return 0; } // 26
	virtual int SDK_THISCALL FindUserMessage(const char *, int *size = 0)
	{
		(void)size;
		return 0;
	} // 27
	virtual const char *SDK_THISCALL GetUserMessage(int, int *size = 0)
	{
		(void)size;
		return 0;
	} // 28

protected:
	~ISmmAPI() {}
};

#endif // METAMOD_ISMMAPI_H
