// flood's command line and its sender, against a receiver on this machine.
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "flood_options.h"
#include "flood_sender.h"
#include "payload_kinds.h"
#include "udp_socket.h"

namespace
{
TEST(FloodOptions, DefaultsAndValues)
{
	const basics::Result<flood::Options> defaults = flood::ParseOptions({"--port", "27015"});
	ASSERT_TRUE(defaults.Ok()) << defaults.ErrorMessage();
	EXPECT_EQ(defaults.Value().host, udp::MakeAddress(127, 0, 0, 1));
	EXPECT_EQ(defaults.Value().firstSource, udp::MakeAddress(127, 1, 0, 1));
	EXPECT_EQ(defaults.Value().Total(), 1u);

	const basics::Result<flood::Options> all =
		flood::ParseOptions({"--port", "1", "--host", "127.9.9.9", "--sources", "3000", "--first", "127.2.0.1",
			"--count", "9000", "--payload", "12", "--rate", "0", "--seconds", "2.5", "--batch", "64", "--quiet"});
	ASSERT_TRUE(all.Ok()) << all.ErrorMessage();
	EXPECT_EQ(all.Value().host, udp::MakeAddress(127, 9, 9, 9));
	EXPECT_EQ(all.Value().sources, 3000);
	EXPECT_EQ(all.Value().LastSource(), udp::MakeAddress(127, 2, 0, 1) + 2999);
	EXPECT_EQ(all.Value().Total(), 9000u);
	EXPECT_EQ(all.Value().payload, 12);
	EXPECT_EQ(all.Value().rate, 0);
	EXPECT_EQ(all.Value().seconds, 2.5);
	EXPECT_EQ(all.Value().batch, 64);
	EXPECT_TRUE(all.Value().quiet);
	EXPECT_EQ(defaults.Value().batch, 1);
}

TEST(FloodOptions, RefusesAnythingOutsideLoopbackAndBadValues)
{
	const struct
	{
		std::vector<std::string> args;
		std::string error;
	} cases[] = {
		{{"--port", "27015", "--host", "10.0.0.1"},
			"--host wants an address in 127.0.0.0/8 (this tool sends nowhere else), not \"10.0.0.1\""},
		{{"--port", "27015", "--host", "192.168.1.1"},
			"--host wants an address in 127.0.0.0/8 (this tool sends nowhere else), not \"192.168.1.1\""},
		{{"--port", "27015", "--host", "localhost"},
			"--host wants an address in 127.0.0.0/8 (this tool sends nowhere else), not \"localhost\""},
		{{"--port", "27015", "--first", "8.8.8.8"},
			"--first wants an address in 127.0.0.0/8 (this tool sends nowhere else), not \"8.8.8.8\""},
		{{"--port", "27015", "--first", "127.255.255.250", "--sources", "10"},
			"10 sources from 127.255.255.250 run past 127.255.255.255"},
		{{"--sources", "3"}, "--port is required"},
		{{"--port", "0"}, "--port wants a port from 1 to 65535, not \"0\""},
		{{"--port", "27015", "--sources", "0"}, "--sources wants a number from 1 to 262144, not \"0\""},
		{{"--port", "27015", "--count", "-5"}, "--count wants a number from 1 to 100000000, not \"-5\""},
		{{"--port", "27015", "--payload", "2000"}, "--payload wants a number of bytes from 0 to 1400, not \"2000\""},
		{{"--port", "27015", "--rate", "fast"}, "--rate wants datagrams per second (0 for no limit), not \"fast\""},
		{{"--port", "27015", "--seconds", "0"}, "--seconds wants seconds, more than 0 and at most 600, not \"0\""},
		{{"--port", "27015", "--seconds", "3600"},
			"--seconds wants seconds, more than 0 and at most 600, not \"3600\""},
		{{"--port", "27015", "--batch", "0"}, "--batch wants a number from 1 to 1024, not \"0\""},
		{{"--port", "27015", "--batch", "1025"}, "--batch wants a number from 1 to 1024, not \"1025\""},
		{{"--port"}, "--port needs a value"},
		{{"--port", "27015", "--turbo", "1"}, "unknown option \"--turbo\""},
		{{"27015"}, "unexpected \"27015\""},
		{{"--port", "27015", "--junk", "garbage"}, "--junk wants random, a2s or split, not \"garbage\""},
		{{"--port", "27015", "--junk", "a2s", "--payload", "3"},
			"--payload and --junk each say what to send: give one of them"},
		{{"--port", "27015", "--length", "4-8"}, "--length is for --junk random and --junk split"},
		{{"--port", "27015", "--junk", "a2s", "--length", "25"}, "--length is for --junk random and --junk split"},
		{{"--port", "27015", "--junk", "split", "--length", "2-8"},
			"--length of a split-packet header is at least 4 bytes, its marker's"},
		{{"--port", "27015", "--junk", "random", "--length", "9-3"},
			"--length wants MIN-MAX or N, in bytes from 1 to 1400, not \"9-3\""},
		{{"--port", "27015", "--junk", "random", "--length", "0-3"},
			"--length wants MIN-MAX or N, in bytes from 1 to 1400, not \"0-3\""},
		{{"--port", "27015", "--junk", "random", "--length", "1-1401"},
			"--length wants MIN-MAX or N, in bytes from 1 to 1400, not \"1-1401\""},
	};
	for (const auto &c : cases)
	{
		const basics::Result<flood::Options> parsed = flood::ParseOptions(c.args);
		ASSERT_FALSE(parsed.Ok()) << c.error;
		EXPECT_EQ(parsed.ErrorMessage(), c.error);
	}
	const basics::Result<flood::Options> help = flood::ParseOptions({"--help"});
	ASSERT_TRUE(help.Ok()) << help.ErrorMessage();
	EXPECT_TRUE(help.Value().help);
}

TEST(FloodOptions, JunkKindsAndTheirLengths)
{
	const struct
	{
		std::vector<std::string> args;
		flood::Junk junk;
		int minLength;
		int maxLength;
	} cases[] = {
		{{}, flood::Junk::None, 0, 0},
		{{"--junk", "random"}, flood::Junk::Random, 1, 1400},
		{{"--junk", "random", "--length", "60"}, flood::Junk::Random, 60, 60},
		{{"--length", "10-20", "--junk", "random"}, flood::Junk::Random, 10, 20},
		{{"--junk", "a2s"}, flood::Junk::A2sInfo, 0, 0},
		{{"--junk", "split"}, flood::Junk::SplitHeader, 4, 8},
		{{"--junk", "split", "--length", "4"}, flood::Junk::SplitHeader, 4, 4},
	};
	for (const auto &c : cases)
	{
		std::vector<std::string> args = {"--port", "27015"};
		args.insert(args.end(), c.args.begin(), c.args.end());
		const basics::Result<flood::Options> parsed = flood::ParseOptions(args);
		ASSERT_TRUE(parsed.Ok()) << parsed.ErrorMessage();
		EXPECT_EQ(parsed.Value().junk, c.junk) << args.back();
		EXPECT_EQ(parsed.Value().minLength, c.minLength) << args.back();
		EXPECT_EQ(parsed.Value().maxLength, c.maxLength) << args.back();
	}
}

// Each kind's payloads, many of them: their shape, and lengths that cover the range.
TEST(FloodPayloads, EachKindHasItsShape)
{
	flood::Options options;
	const struct
	{
		flood::Junk junk;
		int payload, minLength, maxLength;
		std::string prefix;
	} cases[] = {
		{flood::Junk::None, 0, 0, 0, ""},
		{flood::Junk::None, 12, 0, 0, std::string("\x07\0\0\0\0\0\0\0xxxx", 12)},
		{flood::Junk::Random, 0, 1, 1400, ""},
		{flood::Junk::Random, 0, 3, 5, ""},
		{flood::Junk::A2sInfo, 0, 0, 0, std::string("\xFF\xFF\xFF\xFFTSource Engine Query\0", 25)},
		{flood::Junk::SplitHeader, 0, 4, 8, "\xFF\xFF\xFF\xFE"},
	};
	for (const auto &c : cases)
	{
		options.junk = c.junk;
		options.payload = c.payload;
		options.minLength = c.minLength;
		options.maxLength = c.maxLength;
		flood::PayloadMaker maker(options);
		std::vector<bool> lengthSeen(1401);
		std::vector<std::string> distinct;
		for (std::uint64_t number = 0; number < 4000; ++number)
		{
			const std::string payload(maker.Next(number));
			if (c.junk == flood::Junk::None || c.junk == flood::Junk::A2sInfo)
			{
				// Counted payloads begin with their number, here number 7.
				if (number == 7)
					EXPECT_EQ(payload, c.prefix);
				else
					EXPECT_EQ(payload.size(), c.prefix.size());
				continue;
			}
			ASSERT_GE(static_cast<int>(payload.size()), c.minLength);
			ASSERT_LE(static_cast<int>(payload.size()), c.maxLength);
			EXPECT_EQ(payload.rfind(c.prefix, 0), 0u);
			lengthSeen[payload.size()] = true;
			if (distinct.size() < 2 && (distinct.empty() || distinct.front() != payload))
				distinct.push_back(payload);
		}
		if (c.junk == flood::Junk::Random || c.junk == flood::Junk::SplitHeader)
		{
			// 4000 draws over at most 1400 lengths: the ends of a short range are both met.
			EXPECT_TRUE(lengthSeen[static_cast<size_t>(c.minLength)]);
			if (c.maxLength - c.minLength < 10)
			{
				EXPECT_TRUE(lengthSeen[static_cast<size_t>(c.maxLength)]);
			}
			EXPECT_EQ(distinct.size(), 2u);
		}
	}
}

// Collects up to count datagrams as "address/bytes", in order of arrival. The receiver must be
// non-blocking: each empty try sleeps a millisecond, and after 2000 tries the list is returned
// short, so a lost datagram fails the caller's comparison instead of hanging the test. Successful
// receives use up tries as well.
std::vector<std::string> ReceiveSenders(udp::Socket &receiver, size_t count)
{
	std::vector<std::string> senders;
	// Larger than the 1400 bytes flood allows as payload, so the length reported is never a
	// truncated one.
	char buffer[2048];
	for (int attempt = 0; attempt < 2000 && senders.size() < count; ++attempt)
	{
		udp::Endpoint from;
		const int received = receiver.ReceiveFrom(buffer, sizeof(buffer), from);
		// An empty datagram gives 0 and must count as received; only a negative result means
		// another try.
		if (received >= 0)
			senders.push_back(udp::FormatAddress(from.address) + "/" + std::to_string(received));
		else
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return senders;
}

// A non-blocking socket on 127.0.0.1 with a port of its own, standing in for a server.
basics::Result<udp::Socket> BindReceiver()
{
	// Port 0 lets the system pick a free one, so tests do not collide; callers read it back
	// through Local().
	basics::Result<udp::Socket> receiver = udp::Socket::Bind({udp::MakeAddress(127, 0, 0, 1), 0});
	if (!receiver.Ok())
		return receiver;
	// The two results hold different types, so only the message is carried over into the one
	// returned.
	if (const basics::Result<void> nonBlocking = receiver.Value().SetNonBlocking(); !nonBlocking.Ok())
		return basics::Error{nonBlocking.ErrorMessage()};
	return receiver;
}

// Seven datagrams as fast as they go, in rotation over 127.5.0.1 to 127.5.0.3.
flood::Options SevenFromThreeSources(std::uint16_t port)
{
	flood::Options options;
	options.port = port;
	options.sources = 3;
	options.firstSource = udp::MakeAddress(127, 5, 0, 1);
	options.count = 7;
	options.rate = 0;
	return options;
}

TEST(FloodSender, RotatesOverItsSourcesAndSendsTheCount)
{
	basics::Result<udp::Socket> receiver = BindReceiver();
	ASSERT_TRUE(receiver.Ok()) << receiver.ErrorMessage();
	const flood::Options options = SevenFromThreeSources(receiver.Value().Local().port);
	basics::Result<flood::Sender> sender = flood::Sender::Prepare(options);
	if (!sender.Ok())
	{
		// Where a socket cannot send from its own 127.x.y.z (Wine), flood says so up front.
		const std::string &error = sender.ErrorMessage();
		EXPECT_NE(error.find("distinct sources are not possible here"), std::string::npos) << error;
		GTEST_SKIP() << error;
	}
	int progressCalls = 0;
	const flood::Report report = sender.Value().Run([&](std::uint64_t, double) { ++progressCalls; });
	EXPECT_EQ(report.sent, 7u);
	EXPECT_EQ(report.failed, 0u);
	EXPECT_FALSE(report.timeLimitReached);
	EXPECT_EQ(ReceiveSenders(receiver.Value(), 7),
		(std::vector<std::string>{
			"127.5.0.1/0", "127.5.0.2/0", "127.5.0.3/0", "127.5.0.1/0", "127.5.0.2/0", "127.5.0.3/0", "127.5.0.1/0"}));
	EXPECT_EQ(flood::Summary(options, report)
				  .rfind("flood: sent 7 empty datagrams from 3 sources 127.5.0.1-127.5.0.3 to 127.0.0.1:", 0),
		0u);
}

TEST(FloodSender, SendsPayloadsFromOneSourceAndStopsAtTheTimeLimit)
{
	basics::Result<udp::Socket> receiver = BindReceiver();
	ASSERT_TRUE(receiver.Ok()) << receiver.ErrorMessage();
	flood::Options options;
	options.port = receiver.Value().Local().port;
	options.firstSource = udp::MakeAddress(127, 0, 0, 1);
	options.payload = 5;
	options.count = 2;
	basics::Result<flood::Sender> sender = flood::Sender::Prepare(options);
	ASSERT_TRUE(sender.Ok()) << sender.ErrorMessage();
	EXPECT_EQ(sender.Value().Run([](std::uint64_t, double) {}).sent, 2u);
	EXPECT_EQ(ReceiveSenders(receiver.Value(), 2), (std::vector<std::string>{"127.0.0.1/5", "127.0.0.1/5"}));

	// One datagram a second for at most half a second: the time limit ends it.
	options.count = 100;
	options.rate = 1;
	options.seconds = 0.5;
	basics::Result<flood::Sender> slow = flood::Sender::Prepare(options);
	ASSERT_TRUE(slow.Ok()) << slow.ErrorMessage();
	const flood::Report report = slow.Value().Run([](std::uint64_t, double) {});
	EXPECT_TRUE(report.timeLimitReached);
	EXPECT_EQ(report.sent, 1u);
}

TEST(FloodSender, SendsJunkOfEachKindAndSaysWhat)
{
	basics::Result<udp::Socket> receiver = BindReceiver();
	ASSERT_TRUE(receiver.Ok()) << receiver.ErrorMessage();
	const struct
	{
		std::vector<std::string> args;
		std::vector<std::string> received;
		std::string what;
	} cases[] = {
		{{"--junk", "a2s"}, {"127.0.0.1/25", "127.0.0.1/25"}, "A2S_INFO requests"},
		{{"--junk", "split", "--length", "6"}, {"127.0.0.1/6", "127.0.0.1/6"}, "split-packet headers of 6 bytes"},
		{{"--junk", "random", "--length", "9"}, {"127.0.0.1/9", "127.0.0.1/9"}, "random junk datagrams of 9 bytes"},
	};
	for (const auto &c : cases)
	{
		std::vector<std::string> args = {
			"--port", std::to_string(receiver.Value().Local().port), "--first", "127.0.0.1", "--count", "2"};
		args.insert(args.end(), c.args.begin(), c.args.end());
		const basics::Result<flood::Options> options = flood::ParseOptions(args);
		ASSERT_TRUE(options.Ok()) << options.ErrorMessage();
		basics::Result<flood::Sender> sender = flood::Sender::Prepare(options.Value());
		ASSERT_TRUE(sender.Ok()) << sender.ErrorMessage();
		const flood::Report report = sender.Value().Run([](std::uint64_t, double) {});
		EXPECT_EQ(report.sent, 2u);
		EXPECT_EQ(ReceiveSenders(receiver.Value(), 2), c.received);
		const std::string summary = flood::Summary(options.Value(), report);
		EXPECT_EQ(summary.rfind("flood: sent 2 " + c.what + " from 1 source 127.0.0.1 to ", 0), 0u) << summary;
		EXPECT_NE(summary.find("; payload digest " + std::to_string(report.payloadDigest)), std::string::npos);
	}
}
// Batches hand the system several datagrams per call (one socket sends from every source);
// what arrives is the one-by-one rotation, payloads and count, whatever the batch, including
// a last batch that is cut short, for every kind of payload, each datagram of its own length.
TEST(FloodSender, BatchesSendTheSameRotationAndPayloads)
{
	const std::vector<std::string> sevenFromThree = {
		"127.5.0.1", "127.5.0.2", "127.5.0.3", "127.5.0.1", "127.5.0.2", "127.5.0.3", "127.5.0.1"};
	const struct
	{
		std::vector<std::string> args;
		bool lengthsVary;
	} kinds[] = {
		{{"--payload", "9"}, false},
		{{"--junk", "a2s"}, false},
		{{"--junk", "split"}, true},
		{{"--junk", "random", "--length", "1-1400"}, true},
	};
	for (const auto &kind : kinds)
	{
		std::optional<std::vector<std::string>> oneByOne;
		std::optional<std::uint64_t> oneByOneDigest;
		for (const int batch : {1, 2, 3, 64})
		{
			SCOPED_TRACE(kind.args.back() + ", batch " + std::to_string(batch));
			basics::Result<udp::Socket> receiver = BindReceiver();
			ASSERT_TRUE(receiver.Ok()) << receiver.ErrorMessage();
			std::vector<std::string> args = {"--port", std::to_string(receiver.Value().Local().port), "--sources", "3",
				"--first", "127.5.0.1", "--count", "7", "--rate", "0", "--batch", std::to_string(batch)};
			args.insert(args.end(), kind.args.begin(), kind.args.end());
			const basics::Result<flood::Options> options = flood::ParseOptions(args);
			ASSERT_TRUE(options.Ok()) << options.ErrorMessage();
			basics::Result<flood::Sender> sender = flood::Sender::Prepare(options.Value());
			if (!sender.Ok())
			{
				// Where the system has no batch call, or sends from one address only, flood says so.
				const std::string &error = sender.ErrorMessage();
				EXPECT_TRUE(error.find("leave --batch at 1") != std::string::npos ||
					error.find("distinct sources are not possible here") != std::string::npos)
					<< error;
				GTEST_SKIP() << error;
			}
			const flood::Report report = sender.Value().Run([](std::uint64_t, double) {});
			EXPECT_EQ(report.sent, 7u);
			EXPECT_EQ(report.failed, 0u) << report.firstError;
			const std::vector<std::string> received = ReceiveSenders(receiver.Value(), 7);
			ASSERT_EQ(received.size(), 7u);
			std::set<std::string> lengths;
			for (size_t k = 0; k < received.size(); ++k)
			{
				EXPECT_EQ(received[k].substr(0, received[k].find('/')), sevenFromThree[k]);
				lengths.insert(received[k].substr(received[k].find('/')));
			}
			EXPECT_EQ(lengths.size() > 1, kind.lengthsVary);
			if (!oneByOne)
			{
				oneByOne = received;
				oneByOneDigest = report.payloadDigest;
			}
			EXPECT_EQ(received, *oneByOne);
			EXPECT_EQ(report.payloadDigest, *oneByOneDigest);
		}
	}
}
} // namespace
