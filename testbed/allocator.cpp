/*
 * Adds the mem_stats console command, which prints the allocator's two counters on one line, or a
 * usage error when it is given arguments.
 */
#include "allocator.h"

#include <string>

#include "console.h"
#include "tier0/memalloc_stats.h"

namespace testbed
{
void AddAllocatorCommands(Console &console)
{
	console.AddCommand("mem_stats", [](const Command &command) {
		if (command.ArgCount() != 0)
		{
			PrintError("usage: mem_stats\n");
			return;
		}
		Print("mem_stats: " + std::to_string(StandInMemAlloc_BytesInUse()) + " bytes in use, " +
			std::to_string(StandInMemAlloc_AllocationCount()) + " allocations made\n");
	});
}
} // namespace testbed
