// The engine's time: the frame pace and the local-time slot of the record/playback table.
#pragma once

#include <chrono>

#include "command_line.h"

namespace testbed
{
using Clock = std::chrono::steady_clock;

// CPU time the calling thread has used so far.
std::chrono::nanoseconds ThreadCpuTime();

// The pause between two frames, short enough that a flood is drained promptly.
void SleepBetweenFrames();

// Points the local-time slot at a clock that always reads time, so that log lines written
// during a run can be compared exactly.
void FixLocalTime(const LocalTime &time);
} // namespace testbed
