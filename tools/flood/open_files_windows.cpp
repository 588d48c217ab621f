#include "flood_sender.h"

namespace flood
{
int SocketBudget(int wanted)
{
	// Windows Sockets keeps no per-process limit on open sockets.
	return wanted;
}
} // namespace flood
