#include "metamod_host.h"
#include "tier1/convar.h"

namespace testbed
{
void ReleaseHeapItem(ConCommandBase *pItem)
{
	// GCC's ABI gives the item a virtual deleting destructor: the module's own code frees
	// the item and its text with the allocator that made them.
	delete pItem;
}
} // namespace testbed
