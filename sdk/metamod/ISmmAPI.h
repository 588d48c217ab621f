// The Metamod:Source host API object handed to a plugin at load. This system calls slot 9
// (register a console item), slot 11 (plain print) and slot 12 (formatted print); slot 10
// takes an item back out.
#ifndef METAMOD_ISMMAPI_H
#define METAMOD_ISMMAPI_H

#include "platform.h"

class ConCommandBase;
class ISmmPlugin;

class ISmmAPI
{
public:
	RESERVED_SLOT(0) RESERVED_SLOT(1) RESERVED_SLOT(2) RESERVED_SLOT(3) RESERVED_SLOT(4)
	RESERVED_SLOT(5) RESERVED_SLOT(6) RESERVED_SLOT(7) RESERVED_SLOT(8)
	// Records the item with the plugin, then registers it with the engine.
	virtual bool SDK_THISCALL RegisterConCmdBase(ISmmPlugin *plugin, ConCommandBase *pCommand) = 0;   // 9
	virtual void SDK_THISCALL UnregisterConCmdBase(ISmmPlugin *plugin, ConCommandBase *pCommand) = 0; // 10
	virtual void SDK_THISCALL ConPrint(const char *pText) = 0;                                          // 11
	// Variadic, hence cdecl on every platform.
	virtual void ConPrintf(const char *pFormat, ...) __attribute__((format(printf, 2, 3))) = 0;         // 12

protected:
	~ISmmAPI() {}
};

#endif // METAMOD_ISMMAPI_H
