// A clock for a module's own timing: milliseconds from an arbitrary start, wrapping modulo
// 2^32 (about every 49.7 days), so that only differences of two readings mean anything. It
// runs on whatever the wall clock does (monotonic), and costs no allocation.
#ifndef COMMON_MODULE_CLOCK_H
#define COMMON_MODULE_CLOCK_H

unsigned int ModuleClockMilliseconds();

#endif // COMMON_MODULE_CLOCK_H
