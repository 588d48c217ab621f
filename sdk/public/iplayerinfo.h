// The name of the game's player-info manager; a server plugin asks the game for it at
// load, and the modules use nothing else of it.
#ifndef SDK_IPLAYERINFO_H
#define SDK_IPLAYERINFO_H

#define INTERFACEVERSION_PLAYERINFOMANAGER "PlayerInfoManager002"

#endif // SDK_IPLAYERINFO_H
