// Opaque engine types that the plugin interfaces pass through without looking inside.
#ifndef SDK_EDICT_H
#define SDK_EDICT_H

struct edict_t;
class KeyValues;
class IGameEvent;

typedef int QueryCvarCookie_t;

enum EQueryCvarValueStatus
{
	eQueryCvarValueStatus_ValueIntact = 0,
	eQueryCvarValueStatus_CvarNotFound = 1,
	eQueryCvarValueStatus_NotACvar = 2,
	eQueryCvarValueStatus_CvarProtected = 3
};

#endif // SDK_EDICT_H
