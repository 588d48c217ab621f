// flood's command line and its sender, against a receiver on this machine.
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "flood_options.h"
#include "flood_sender.h"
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

std::vector<std::string> ReceiveSenders(udp::Socket &receiver, size_t count)
{
	std::vector<std::string> senders;
	char buffer[2048];
	for (int attempt = 0; attempt < 2000 && senders.size() < count; ++attempt)
	{
		udp::Endpoint from;
		const int received = receiver.ReceiveFrom(buffer, sizeof(buffer), from);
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
	basics::Result<udp::Socket> receiver = udp::Socket::Bind({udp::MakeAddress(127, 0, 0, 1), 0});
	if (!receiver.Ok())
		return receiver;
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
// Batches hand the system several datagrams per call (one socket sends from every source);
// what arrives is the one-by-one rotation, payloads and count, whatever the batch, including
// a last batch that is cut short.
TEST(FloodSender, BatchesSendTheSameRotationAndPayloads)
{
	std::optional<std::uint64_t> oneByOneDigest;
	for (const int batch : {1, 2, 3, 64})
	{
		SCOPED_TRACE("batch " + std::to_string(batch));
		basics::Result<udp::Socket> receiver = BindReceiver();
		ASSERT_TRUE(receiver.Ok()) << receiver.ErrorMessage();
		flood::Options options = SevenFromThreeSources(receiver.Value().Local().port);
		options.payload = 9;
		options.batch = batch;
		basics::Result<flood::Sender> sender = flood::Sender::Prepare(options);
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
		EXPECT_EQ(ReceiveSenders(receiver.Value(), 7),
			(std::vector<std::string>{"127.5.0.1/9", "127.5.0.2/9", "127.5.0.3/9", "127.5.0.1/9", "127.5.0.2/9",
				"127.5.0.3/9", "127.5.0.1/9"}));
		if (!oneByOneDigest)
			oneByOneDigest = report.payloadDigest;
		EXPECT_EQ(report.payloadDigest, *oneByOneDigest);
	}
}
} // namespace
