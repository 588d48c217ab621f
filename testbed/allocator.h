// The engine's allocator, tier0's g_pMemAlloc, from which the modules' containers take their
// storage; mem_stats reports what it has handed out.
#pragma once

namespace testbed
{
class Console;

// mem_stats: the bytes handed out and not yet given back, and the allocations ever made.
void AddAllocatorCommands(Console &console);
} // namespace testbed
