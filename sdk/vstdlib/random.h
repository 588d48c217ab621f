// The name of the engine's random-number interface; a server plugin asks for it at load,
// and the modules use nothing else of it.
#ifndef SDK_VSTDLIB_RANDOM_H
#define SDK_VSTDLIB_RANDOM_H

#define VENGINE_SERVER_RANDOM_INTERFACE_VERSION "VEngineRandom001"

#endif // SDK_VSTDLIB_RANDOM_H
