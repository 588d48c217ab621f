// Metamod:Source's plugin interface, plugin API version 10.
#ifndef METAMOD_ISMMPLUGIN_H
#define METAMOD_ISMMPLUGIN_H

#include <stddef.h>

#include "ISmmAPI.h"
#include "platform.h"

// Sets the contract between a Metamod:Source host and a plugin, which the host reaches through
// vtable positions, so the order of declaration matters more than the names. Slot 0 reports the
// API version the plugin was built with, and Load then hands it the host's ISmmAPI object and an
// error buffer. The defaults agree to each state change, so a plugin has to supply only Load and
// the eight text getters.
#define PLAPI_VERSION 10
#define PLAPI_NAME "ISmmPlugin"

class ISmmPlugin
{
public:
	virtual int SDK_THISCALL GetApiVersion() { return PLAPI_VERSION; } // slot 0

	// The numbers beside the methods count one destructor slot, as on Windows. GCC's virtual
	// destructor takes two on Linux, so each later method sits one higher there: Load is 2 on
	// Windows but 3 on Linux.
	DECLARE_INTERFACE_DESTRUCTOR(ISmmPlugin) // slot 1

	virtual bool SDK_THISCALL Load(PluginId id, ISmmAPI *ismm, char *error, size_t maxlength, bool late) = 0; // 2
	virtual bool SDK_THISCALL QueryRunning(char *, size_t) { return true; }                                   // 3
	virtual bool SDK_THISCALL Unload(char *, size_t) { return true; }                                         // 4
	virtual bool SDK_THISCALL Pause(char *, size_t) { return true; }                                          // 5
	virtual bool SDK_THISCALL Unpause(char *, size_t) { return true; }                                        // 6
	virtual const char *SDK_THISCALL GetAuthor() = 0;                                                         // 7
	virtual const char *SDK_THISCALL GetName() = 0;                                                           // 8
	virtual const char *SDK_THISCALL GetDescription() = 0;                                                    // 9
	virtual const char *SDK_THISCALL GetURL() = 0;                                                            // 10
	virtual const char *SDK_THISCALL GetLicense() = 0;                                                        // 11
	virtual const char *SDK_THISCALL GetVersion() = 0;                                                        // 12
	virtual const char *SDK_THISCALL GetDate() = 0;                                                           // 13
	virtual const char *SDK_THISCALL GetLogTag() = 0;                                                         // 14
	virtual void SDK_THISCALL AllPluginsLoaded() {}                                                           // 15
};

#endif // METAMOD_ISMMPLUGIN_H
