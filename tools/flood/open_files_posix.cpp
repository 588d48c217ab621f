#include <sys/resource.h>

#include "flood_sender.h"

namespace flood
{
int SocketBudget(int wanted)
{
	// Room for the standard streams and whatever else the process has open.
	const rlim_t reserve = 32;
	rlimit limit{};
	if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
		return wanted; // nothing known; the binds will tell
	const rlim_t needed = static_cast<rlim_t>(wanted) + reserve;
	if (limit.rlim_cur < needed)
	{
		limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= needed ? needed : limit.rlim_max;
		setrlimit(RLIMIT_NOFILE, &limit);
		getrlimit(RLIMIT_NOFILE, &limit);
	}
	if (limit.rlim_cur >= needed)
		return wanted;
	return limit.rlim_cur > reserve ? static_cast<int>(limit.rlim_cur - reserve) : 1;
}
} // namespace flood
