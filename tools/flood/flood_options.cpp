#include "flood_options.h"

#include <cstdlib>

#include "batch_socket.h"
#include "whole_number.h"

namespace flood
{
namespace
{
constexpr int kMaxSources = 262144;
constexpr std::uint64_t kMaxCount = 100'000'000;
constexpr int kMaxPayload = 1400;
constexpr double kMaxSeconds = 600;
constexpr int kMaxBatch = BatchSocket::kMostPerCall;

// from_chars for double is missing from some of our standard libraries.
std::optional<double> ParseDecimal(const std::string &text, double min, double max)
{
	// strtod reads empty text as 0 and stops at its end, which would pass the test below and turn
	// an empty --rate into no limit.
	if (text.empty())
		return std::nullopt;
	char *end = nullptr;
	const double value = std::strtod(text.c_str(), &end);
	// The end test refuses trailing text such as "10s". The range is asked the positive way round
	// because strtod also reads "nan", for which both comparisons are false.
	if (end != text.c_str() + text.size() || !(value >= min && value <= max))
		return std::nullopt;
	return value;
}

struct LengthRange
{
	int min;
	int max;
};

// "MIN-MAX" or "N", within 1 to kMaxPayload.
std::optional<LengthRange> ParseLengthRange(const std::string &text)
{
	const size_t dash = text.find('-');
	const std::string low = text.substr(0, dash);
	const std::string high = dash == std::string::npos ? low : text.substr(dash + 1);
	const auto min = basics::ParseWholeNumber<int>(low, 1, kMaxPayload);
	const auto max = basics::ParseWholeNumber<int>(high, 1, kMaxPayload);
	if (!min || !max || *min > *max)
		return std::nullopt;
	return LengthRange{*min, *max};
}

std::optional<std::uint32_t> ParseLoopback(const std::string &text)
{
	const std::optional<std::uint32_t> address = udp::ParseAddress(text);
	if (!address || !udp::IsLoopback(*address))
		return std::nullopt;
	return address;
}
} // namespace

const char *Usage()
{
	return "usage: flood --port N [--host 127.x.y.z] [--sources K] [--first 127.x.y.z] [--count N]\n"
		   "             [--payload BYTES | --junk random|a2s|split [--length MIN-MAX]] [--rate PER_S]\n"
		   "             [--seconds S] [--batch N] [--quiet]\n"
		   "Sends datagrams to a UDP port on this machine, rotating over K source addresses\n"
		   "(one socket bound to each, counting up from --first, default 127.1.0.1).\n"
		   "  --port N         destination port (required)\n"
		   "  --host A         destination address, 127.0.0.0/8 only (default 127.0.0.1)\n"
		   "  --sources K      distinct source addresses, 1 to 262144 (default 1)\n"
		   "  --count N        datagrams in all (default: one from each source)\n"
		   "  --payload BYTES  bytes per datagram, 0 to 1400 (default 0: empty datagrams)\n"
		   "  --junk KIND      instead of --payload: random (random bytes), a2s (server-info\n"
		   "                   queries) or split (split-packet headers FF FF FF FE and random bytes)\n"
		   "  --length MIN-MAX of each random or split datagram, in bytes, chosen at random from\n"
		   "                   the range (default 1-1400 for random, 4-8 for split; N for exactly N)\n"
		   "  --rate PER_S     datagrams per second, 0 for as fast as possible (default 20000)\n"
		   "  --seconds S      stop after S seconds at the latest, up to 600 (default 10)\n"
		   "  --batch N        datagrams per system call, 1 to 1024 (default 1), of any payload\n"
		   "                   or junk; above 1, one socket sends from every source address\n"
		   "                   (Linux only)\n"
		   "  --quiet          no progress lines, only the summary\n";
}

basics::Result<Options> ParseOptions(const std::vector<std::string> &args)
{
	Options options;
	bool havePort = false;
	bool havePayload = false;
	std::optional<LengthRange> length;
	for (size_t i = 0; i < args.size(); ++i)
	{
		const std::string &name = args[i];
		if (name == "--help" || name == "-h")
		{
			Options help;
			help.help = true;
			return help;
		}
		if (name == "--quiet")
		{
			options.quiet = true;
			continue;
		}
		if (name.rfind("--", 0) != 0)
			return basics::Error{"unexpected \"" + name + "\""};
		if (i + 1 >= args.size())
			return basics::Error{name + " needs a value"};
		const std::string &value = args[++i];
		auto wrong = [&](const std::string &wanted) {
			return basics::Error{name + " wants " + wanted + ", not \"" + value + "\""};
		};
		if (name == "--port")
		{
			const auto port = basics::ParseWholeNumber<int>(value, 1, 65535);
			if (!port)
				return wrong("a port from 1 to 65535");
			options.port = static_cast<std::uint16_t>(*port);
			havePort = true;
		}
		else if (name == "--host" || name == "--first")
		{
			const auto address = ParseLoopback(value);
			if (!address)
				return wrong("an address in 127.0.0.0/8 (this tool sends nowhere else)");
			(name == "--host" ? options.host : options.firstSource) = *address;
		}
		else if (name == "--sources")
		{
			const auto sources = basics::ParseWholeNumber<int>(value, 1, kMaxSources);
			if (!sources)
				return wrong("a number from 1 to " + std::to_string(kMaxSources));
			options.sources = *sources;
		}
		else if (name == "--count")
		{
			const auto count = basics::ParseWholeNumber<std::uint64_t>(value, 1, kMaxCount);
			if (!count)
				return wrong("a number from 1 to " + std::to_string(kMaxCount));
			options.count = *count;
		}
		else if (name == "--payload")
		{
			const auto payload = basics::ParseWholeNumber<int>(value, 0, kMaxPayload);
			if (!payload)
				return wrong("a number of bytes from 0 to " + std::to_string(kMaxPayload));
			options.payload = *payload;
			havePayload = true;
		}
		else if (name == "--junk")
		{
			if (value == "random")
				options.junk = Junk::Random;
			else if (value == "a2s")
				options.junk = Junk::A2sInfo;
			else if (value == "split")
				options.junk = Junk::SplitHeader;
			else
				return wrong("random, a2s or split");
		}
		else if (name == "--length")
		{
			length = ParseLengthRange(value);
			if (!length)
				return wrong("MIN-MAX or N, in bytes from 1 to " + std::to_string(kMaxPayload));
		}
		else if (name == "--rate")
		{
			const auto rate = ParseDecimal(value, 0, 1e9);
			if (!rate)
				return wrong("datagrams per second (0 for no limit)");
			options.rate = *rate;
		}
		else if (name == "--seconds")
		{
			const auto seconds = ParseDecimal(value, 0.001, kMaxSeconds);
			if (!seconds)
				return wrong("seconds, more than 0 and at most 600");
			options.seconds = *seconds;
		}
		else if (name == "--batch")
		{
			const auto batch = basics::ParseWholeNumber<int>(value, 1, kMaxBatch);
			if (!batch)
				return wrong("a number from 1 to " + std::to_string(kMaxBatch));
			options.batch = *batch;
		}
		else
			return basics::Error{"unknown option \"" + name + "\""};
	}
	if (!havePort)
		return basics::Error{"--port is required"};
	if (havePayload && options.junk != Junk::None)
		return basics::Error{"--payload and --junk each say what to send: give one of them"};
	const bool takesLength = options.junk == Junk::Random || options.junk == Junk::SplitHeader;
	if (length && !takesLength)
		return basics::Error{"--length is for --junk random and --junk split"};
	if (takesLength)
	{
		const LengthRange range =
			length.value_or(options.junk == Junk::Random ? LengthRange{1, kMaxPayload} : LengthRange{4, 8});
		if (options.junk == Junk::SplitHeader && range.min < static_cast<int>(kSplitPacketHeader.size()))
			return basics::Error{"--length of a split-packet header is at least 4 bytes, its marker's"};
		options.minLength = range.min;
		options.maxLength = range.max;
	}
	if (!udp::IsLoopback(options.LastSource()) || options.LastSource() < options.firstSource)
		return basics::Error{std::to_string(options.sources) + " sources from " +
			udp::FormatAddress(options.firstSource) + " run past 127.255.255.255"};
	return options;
}
} // namespace flood
