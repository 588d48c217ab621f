// The engine's random-number interface for the server, asked for by name only.
#ifndef SDK_VSTDLIB_RANDOM_H
#define SDK_VSTDLIB_RANDOM_H

#define VENGINE_SERVER_RANDOM_INTERFACE_VERSION "VEngineRandom001"

#endif // SDK_VSTDLIB_RANDOM_H
