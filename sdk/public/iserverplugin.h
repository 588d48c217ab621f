// The engine's server-plugin interface, revision "ISERVERPLUGINCALLBACKS002".
#ifndef SDK_ISERVERPLUGIN_H
#define SDK_ISERVERPLUGIN_H

#include "edict.h"
#include "interface.h"
#include "platform.h"

// Lets the engine drive a plugin through 18 callbacks in fixed slots. Load comes first and
// supplies the factories from which the plugin fetches its interfaces; level, frame and client
// notices follow, and Unload ends the plugin's use. Slots 14 to 16 answer with a PLUGIN_RESULT,
// while the other client notices return nothing.
#define INTERFACEVERSION_ISERVERPLUGINCALLBACKS "ISERVERPLUGINCALLBACKS002"
// The engine's helpers for server plugins, asked for by name only.
#define INTERFACEVERSION_ISERVERPLUGINHELPERS "ISERVERPLUGINHELPERS001"

// What a plugin tells the engine after a client-related callback.
typedef enum
{
	PLUGIN_CONTINUE = 0, // the engine goes on as usual
	PLUGIN_OVERRIDE,
	PLUGIN_STOP
} PLUGIN_RESULT;

class IServerPluginCallbacks
{
public:
	// Both factories have the same type, so swapping them still compiles. The first serves the
	// engine's interfaces and the second the game's, such as the player-info manager.
	virtual bool SDK_THISCALL Load(CreateInterfaceFn interfaceFactory, CreateInterfaceFn gameServerFactory) = 0; // 0
	virtual void SDK_THISCALL Unload() = 0;                                                                      // 1
	virtual void SDK_THISCALL Pause() = 0;                                                                       // 2
	virtual void SDK_THISCALL UnPause() = 0;                                                                     // 3
	virtual const char *SDK_THISCALL GetPluginDescription() = 0;                                                 // 4
	virtual void SDK_THISCALL LevelInit(const char *pMapName) = 0;                                               // 5
	virtual void SDK_THISCALL ServerActivate(edict_t *pEdictList, int edictCount, int clientMax) = 0;            // 6
	virtual void SDK_THISCALL GameFrame(bool simulating) = 0;                                                    // 7
	virtual void SDK_THISCALL LevelShutdown() = 0;                                                               // 8
	virtual void SDK_THISCALL ClientActive(edict_t *pEntity) = 0;                                                // 9
	virtual void SDK_THISCALL ClientDisconnect(edict_t *pEntity) = 0;                                            // 10
	virtual void SDK_THISCALL ClientPutInServer(edict_t *pEntity, const char *playername) = 0;                   // 11
	virtual void SDK_THISCALL SetCommandClient(int index) = 0;                                                   // 12
	virtual void SDK_THISCALL ClientSettingsChanged(edict_t *pEdict) = 0;                                        // 13
	// Apart from its result it answers through two outputs: the flag behind bAllowConnect, and
	// reject, which holds at most maxrejectlen bytes including the terminating zero.
	virtual PLUGIN_RESULT SDK_THISCALL ClientConnect(bool *bAllowConnect, edict_t *pEntity, const char *pszName,
		const char *pszAddress, char *reject, int maxrejectlen) = 0;                                              // 14
	// Carries the player but not the command's text.
	virtual PLUGIN_RESULT SDK_THISCALL ClientCommand(edict_t *pEntity) = 0;                                       // 15
	virtual PLUGIN_RESULT SDK_THISCALL NetworkIDValidated(const char *pszUserName, const char *pszNetworkID) = 0; // 16
	// Has a body, unlike the rest, so a plugin that sends no queries need not define it. Being
	// last, it leaves slots 0 to 16 where they were.
	virtual void SDK_THISCALL OnQueryCvarValueFinished(QueryCvarCookie_t iCookie, edict_t *pPlayerEntity,
		EQueryCvarValueStatus eStatus, const char *pCvarName, const char *pCvarValue)
	{
		(void)iCookie, (void)pPlayerEntity, (void)eStatus, (void)pCvarName, (void)pCvarValue;
	} // 17, added with revision 002

protected:
	~IServerPluginCallbacks() {}
};

#endif // SDK_ISERVERPLUGIN_H
