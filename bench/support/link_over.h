// A module's chain link put over a given receive function as a first load puts it, whatever
// the benchmark before left, without the module's console message.
#pragma once

#include "receive_chain_link.h"

namespace bench_support
{
inline void PutLinkOver(CReceiveChainLink &link, ReceiveHook pfnBelow)
{
	link.ForceOut();
	GiveBackReceiveSlot(pfnBelow);
	static_cast<void>(link.Enable());
}
} // namespace bench_support
