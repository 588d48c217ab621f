// flood: a load generator for a server on this machine. Sends empty datagrams (or small
// payloads) to 127.0.0.0/8 only, from many source addresses, bounded in count and time.
#include <cstdio>
#include <string>
#include <vector>

#include "flood_options.h"
#include "flood_sender.h"

int main(int argc, char **argv)
{
	const basics::Result<flood::Options> parsed = flood::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
	if (!parsed.Ok())
	{
		std::fprintf(stderr, "flood: %s\n%s", parsed.ErrorMessage().c_str(), flood::Usage());
		return 2;
	}
	const flood::Options &options = parsed.Value();
	if (options.help)
	{
		std::fputs(flood::Usage(), stdout);
		return 0;
	}
	basics::Result<flood::Sender> sender = flood::Sender::Prepare(options);
	if (!sender.Ok())
	{
		std::fprintf(stderr, "flood: %s\n", sender.ErrorMessage().c_str());
		return 2;
	}
	const flood::Report report = sender.Value().Run([&](std::uint64_t sent, double seconds) {
		if (!options.quiet)
		{
			std::printf("flood: %llu/%llu sent after %.1f s\n", static_cast<unsigned long long>(sent),
				static_cast<unsigned long long>(options.Total()), seconds);
			std::fflush(stdout);
		}
	});
	std::fputs(flood::Summary(options, report).c_str(), stdout);
	std::fflush(stdout);
	return report.failed == 0 ? 0 : 1;
}
