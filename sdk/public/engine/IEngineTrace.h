// The engine's collision-trace interface for the server, asked for by name only.
#ifndef SDK_ENGINE_IENGINETRACE_H
#define SDK_ENGINE_IENGINETRACE_H

#define INTERFACEVERSION_ENGINETRACE_SERVER "EngineTraceServer003"

#endif // SDK_ENGINE_IENGINETRACE_H
