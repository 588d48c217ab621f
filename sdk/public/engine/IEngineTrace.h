// The name of the engine's ray-trace interface for the server; a server plugin asks for it
// at load, and the modules use nothing else of it.
#ifndef SDK_ENGINE_IENGINETRACE_H
#define SDK_ENGINE_IENGINETRACE_H

#define INTERFACEVERSION_ENGINETRACE_SERVER "EngineTraceServer003"

#endif // SDK_ENGINE_IENGINETRACE_H
