// Listener side of the engine's game events.
#ifndef SDK_IGAMEEVENTS_H
#define SDK_IGAMEEVENTS_H

#include "edict.h"
#include "platform.h"

class IGameEventListener
{
	DECLARE_INTERFACE_DESTRUCTOR(IGameEventListener) // slot 0

	virtual void SDK_THISCALL FireGameEvent(KeyValues *event) = 0; // slot 1
};

#endif // SDK_IGAMEEVENTS_H
