// A module's own clock for measuring time spans, safe on the oldest systems the modules
// load on.
#ifndef COMMON_MODULE_CLOCK_H
#define COMMON_MODULE_CLOCK_H

// Milliseconds since a fixed point in the past, steady and wrapping round modulo 2^32 (every
// 49.7 days): only differences between two readings mean anything. Leaves the system's
// error code as it was. One implementation per platform.
unsigned int ModuleClockMilliseconds();

// The same clock in microseconds, wrapping every 71.6 minutes: for spans shorter than that.
// Linux only, where the kernel shield times the engine's receive loops with it.
unsigned int ModuleClockMicroseconds();

#endif // COMMON_MODULE_CLOCK_H
