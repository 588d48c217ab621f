// The game's player-info manager, "PlayerInfoManager002", from the game factory. No
// destructor and no overloads: the same two slots on both ABIs.
#ifndef SDK_GAME_SERVER_IPLAYERINFO_H
#define SDK_GAME_SERVER_IPLAYERINFO_H

#include "edict.h"
#include "globalvars_base.h"
#include "platform.h"

#define INTERFACEVERSION_PLAYERINFOMANAGER "PlayerInfoManager002"

class IPlayerInfo;

// The server's globals begin with the shared part; the modules read nothing beyond it.
class CGlobalVars : public CGlobalVarsBase
{
};

class IPlayerInfoManager
{
public:
	virtual IPlayerInfo *SDK_THISCALL GetPlayerInfo(edict_t *pEdict) = 0; // 0
	virtual CGlobalVars *SDK_THISCALL GetGlobalVars() = 0;                // 1

protected:
	~IPlayerInfoManager() {}
};

#endif // SDK_GAME_SERVER_IPLAYERINFO_H
