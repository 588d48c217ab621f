// The slots of the two plugin interfaces as their hosts number them (a virtual destructor
// takes one slot), for tests that call a module's plugin object by number as the engine
// and Metamod:Source do. raw_slot::VtableIndex turns a host slot into the build's index.
#pragma once

// IServerPluginCallbacks, revision 002, as the engine calls it; slot 18 is the server
// plugin's command-client getter, declared after the engine's eighteen.
enum ServerPluginSlot
{
	SLOT_LOAD = 0,
	SLOT_UNLOAD = 1,
	SLOT_PAUSE = 2,
	SLOT_UNPAUSE = 3,
	SLOT_DESCRIPTION = 4,
	SLOT_LEVEL_INIT = 5,
	SLOT_SERVER_ACTIVATE = 6,
	SLOT_GAME_FRAME = 7,
	SLOT_LEVEL_SHUTDOWN = 8,
	SLOT_CLIENT_ACTIVE = 9,
	SLOT_CLIENT_DISCONNECT = 10,
	SLOT_CLIENT_PUT_IN_SERVER = 11,
	SLOT_SET_COMMAND_CLIENT = 12,
	SLOT_CLIENT_SETTINGS_CHANGED = 13,
	SLOT_CLIENT_CONNECT = 14,
	SLOT_CLIENT_COMMAND = 15,
	SLOT_NETWORK_ID_VALIDATED = 16,
	SLOT_QUERY_CVAR_VALUE_FINISHED = 17,
	SLOT_COMMAND_CLIENT = 18
};

// IGameEventListener, the server plugin's second base: its destructor, then the event.
enum GameEventListenerSlot
{
	SLOT_LISTENER_DESTRUCTOR = 0,
	SLOT_FIRE_GAME_EVENT = 1
};

// ISmmPlugin as Metamod:Source calls it.
enum SmmPluginSlot
{
	SMM_SLOT_API_VERSION = 0,
	SMM_SLOT_DESTRUCTOR = 1,
	SMM_SLOT_LOAD = 2,
	SMM_SLOT_QUERY_RUNNING = 3,
	SMM_SLOT_UNLOAD = 4,
	SMM_SLOT_PAUSE = 5,
	SMM_SLOT_UNPAUSE = 6,
	SMM_SLOT_AUTHOR = 7,
	SMM_SLOT_NAME = 8,
	SMM_SLOT_DESCRIPTION = 9,
	SMM_SLOT_URL = 10,
	SMM_SLOT_LICENSE = 11,
	SMM_SLOT_VERSION = 12,
	SMM_SLOT_DATE = 13,
	SMM_SLOT_LOG_TAG = 14,
	SMM_SLOT_ALL_PLUGINS_LOADED = 15
};
