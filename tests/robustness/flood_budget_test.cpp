// A flood of empty datagrams faster than the server's receive loop, with quenchline
// filtering: the frame still ends after a bounded number of them, so the console answers;
// also with payload mixed in, as it is while players are connected.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "testbed_session.h"

namespace
{
struct FloodCase
{
	const char *label;
	bool withPayload; // one more sender at full speed, of 40-byte datagrams
};

class FloodBudget : public testing::TestWithParam<FloodCase>
{
};

TEST_P(FloodBudget, ConsoleAnswersDuringAFloodAboveTheReceiveRate)
{
	TestbedSession testbed;
	ASSERT_EQ(testbed.Run("plugin_load " + TestbedSession::Module("quenchline")),
		"Loaded plugin 0: \"Quenchline, https://quenchline.example.org\"\n");

	// Ten senders at full speed outrun one receiving thread on this machine; four do not.
	constexpr int kFloods = 10;
	constexpr int kFloodSeconds = 7;
	std::vector<std::unique_ptr<ChildProcess>> floods;
	// One sender process at full speed from first on, with what tells it from the others.
	const auto startFlood = [&](const std::string &first, const std::string &option, const std::string &value) {
		std::string error;
		floods.push_back(ChildProcess::Start(
			{Config().flood, "--port", std::to_string(testbed.Port()), "--quiet", "--first", first, option, value,
				"--count", "100000000", "--rate", "0", "--seconds", std::to_string(kFloodSeconds)},
			error));
		return floods.back() ? testing::AssertionSuccess() : testing::AssertionFailure() << error;
	};
	for (int i = 0; i < kFloods; ++i)
		ASSERT_TRUE(startFlood("127.7." + std::to_string(i) + ".1", "--sources", "2"));
	if (GetParam().withPayload)
	{
		ASSERT_TRUE(startFlood("127.8.0.1", "--payload", "40"));
	}
	std::this_thread::sleep_for(std::chrono::seconds(2));

	// Without a bound the frame thread stays inside one receive until the flood ends; a
	// generous bound, well below the flood's remaining five seconds.
	const auto asked = std::chrono::steady_clock::now();
	EXPECT_EQ(testbed.Run("echo responsive"), "responsive\n");
	const auto waited = std::chrono::steady_clock::now() - asked;
	EXPECT_LT(waited, std::chrono::seconds(3));

	for (const std::unique_ptr<ChildProcess> &flood : floods)
		EXPECT_EQ(flood->Wait(std::chrono::seconds(60)), 0) << flood->Output();
	EXPECT_NE(testbed.Run("qln_status").find("Blocked IPs:"), std::string::npos);
	EXPECT_EQ(testbed.Quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Floods, FloodBudget,
	testing::Values(FloodCase{"EmptyOnly", false}, FloodCase{"WithPayloadMixedIn", true}),
	[](const testing::TestParamInfo<FloodCase> &param) { return std::string(param.param.label); });
} // namespace
