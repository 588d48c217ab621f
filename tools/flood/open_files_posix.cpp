#include <sys/resource.h>

#include "flood_sender.h"

namespace flood
{
bool EnsureOpenFileLimit(int sockets, std::string &error)
{
	rlimit limit{};
	if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
		return true; // nothing known; the binds will tell
	const rlim_t wanted = static_cast<rlim_t>(sockets);
	if (limit.rlim_cur >= wanted)
		return true;
	if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
	{
		error = std::to_string(sockets) + " sockets are needed but the open-file limit is " +
			std::to_string(limit.rlim_max) + " (raise it with ulimit -n)";
		return false;
	}
	limit.rlim_cur = wanted;
	if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
	{
		error = "cannot raise the open-file limit to " + std::to_string(sockets);
		return false;
	}
	return true;
}
} // namespace flood
