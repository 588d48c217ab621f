#include "flood_sender.h"

namespace flood
{
bool EnsureOpenFileLimit(int, std::string &)
{
	// Windows Sockets keeps no per-process limit on open sockets.
	return true;
}
} // namespace flood
