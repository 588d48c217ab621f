// The game's player-info manager, asked for by name only.
#ifndef SDK_GAME_SERVER_IPLAYERINFO_H
#define SDK_GAME_SERVER_IPLAYERINFO_H

#define INTERFACEVERSION_PLAYERINFOMANAGER "PlayerInfoManager002"

#endif // SDK_GAME_SERVER_IPLAYERINFO_H
