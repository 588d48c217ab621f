#include "metamod_host.h"
#include "tier1/convar.h"

namespace testbed
{
void ReleaseHeapItem(ConCommandBase *)
{
	// In the host's ABI the item's one destructor slot belongs to the module, and this SDK's
	// frees nothing; freeing the memory from here would skip the item's own clean-up and
	// could use another allocator than the module's. The few bytes stay allocated.
}
} // namespace testbed
