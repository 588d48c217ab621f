// Metamod:Source's plugin interface, plugin API version 10.
#ifndef METAMOD_ISMMPLUGIN_H
#define METAMOD_ISMMPLUGIN_H

#include <stddef.h>

#include "platform.h"

#define PLAPI_VERSION 10
#define PLAPI_NAME "ISmmPlugin"

typedef int PluginId;

class ISmmAPI;

class ISmmPlugin
{
public:
	virtual int SDK_THISCALL GetApiVersion() = 0; // slot 0

	DECLARE_INTERFACE_DESTRUCTOR(ISmmPlugin) // slot 1

	virtual bool SDK_THISCALL Load(PluginId id, ISmmAPI *ismm, char *error, size_t maxlength, bool late) = 0; // 2
	virtual bool SDK_THISCALL QueryRunning(char *error, size_t maxlength) = 0; // 3
	virtual bool SDK_THISCALL Unload(char *error, size_t maxlength) = 0;       // 4
	virtual bool SDK_THISCALL Pause(char *error, size_t maxlength) = 0;        // 5
	virtual bool SDK_THISCALL Unpause(char *error, size_t maxlength) = 0;      // 6
	virtual const char *SDK_THISCALL GetAuthor() = 0;                          // 7
	virtual const char *SDK_THISCALL GetName() = 0;                            // 8
	virtual const char *SDK_THISCALL GetDescription() = 0;                     // 9
	virtual const char *SDK_THISCALL GetURL() = 0;                             // 10
	virtual const char *SDK_THISCALL GetLicense() = 0;                         // 11
	virtual const char *SDK_THISCALL GetVersion() = 0;                         // 12
	virtual const char *SDK_THISCALL GetDate() = 0;                            // 13
	virtual const char *SDK_THISCALL GetLogTag() = 0;                          // 14
	virtual void SDK_THISCALL AllPluginsLoaded() = 0;                          // 15
};

#endif // METAMOD_ISMMPLUGIN_H
