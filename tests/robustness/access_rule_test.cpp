// quenchline's console access rule as a boundary between the server console and players:
// a player's command is refused without a word and changes nothing, on a dedicated server
// always, on a listen server unless the player is the host (index 0).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "awaited.h"
#include "quenchline_texts.h"
#include "testbed_session.h"

namespace
{
struct AccessCase
{
	bool listen;
	std::string issuer; // "" for the server console, else "client_cmd INDEX "
	bool runs;
};

const AccessCase kCases[] = {
	{false, "", true},
	{false, "client_cmd 0 ", false},
	{false, "client_cmd 1 ", false},
	{false, "client_cmd 63 ", false},
	{false, "client_cmd 254 ", false},
	{true, "", true},
	{true, "client_cmd 0 ", true},
	{true, "client_cmd 1 ", false},
	{true, "client_cmd 63 ", false},
};

class AccessRule : public testing::TestWithParam<bool>
{
protected:
	// Two senders recorded once more; returns the listing the console then sees.
	std::string Record(TestbedSession &testbed)
	{
		testbed.Flood({"--sources", "2", "--first", "127.5.0.1"});
		m_total += 2;
		m_occurrences = m_cleared ? 1 : m_occurrences + 1;
		m_cleared = false;
		const std::string listing =
			QlnStatus(true, {{"127.5.0.1", m_occurrences}, {"127.5.0.2", m_occurrences}}, m_total);
		EXPECT_EQ(Awaited(testbed, "qln_status", "Blocked " + std::to_string(m_total) + " packets"), listing);
		return listing;
	}

	int m_total = 0;
	int m_occurrences = 0;
	bool m_cleared = true;
};

TEST_P(AccessRule, OnlyTheConsoleOrTheListenHostRunsTheCommands)
{
	const bool listen = GetParam();
	TestbedSession testbed(listen ? std::vector<std::string>{"-listen"} : std::vector<std::string>{});
	testbed.Run("plugin_load " + TestbedSession::Module("quenchline"));
	for (const AccessCase &c : kCases)
	{
		if (c.listen != listen)
			continue;
		SCOPED_TRACE((c.issuer.empty() ? "console" : c.issuer) + (listen ? "(listen)" : "(dedicated)"));
		const std::string listing = Record(testbed);
		EXPECT_EQ(testbed.Run(c.issuer + "qln_version"), c.runs ? "Version:1.0.0.0\n" : "");
		EXPECT_EQ(testbed.Run(c.issuer + "qln_status"), c.runs ? listing : "");
		EXPECT_EQ(testbed.Run(c.issuer + "qln_status and more words"), c.runs ? listing : "");
		EXPECT_EQ(testbed.Run(c.issuer + "qln_reset now"), "");
		// Only a reset that ran has cleared the registry; the total stays either way.
		m_cleared = c.runs;
		EXPECT_EQ(testbed.Run("qln_status"), c.runs ? QlnStatus(true, {}, m_total) : listing);
	}
	EXPECT_EQ(testbed.Quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, AccessRule, testing::Values(false, true),
	[](const testing::TestParamInfo<bool> &param) { return param.param ? "Listen" : "Dedicated"; });

// What the modules' own rule does not cover, the engine does: a player may read the server's
// variables but not set them, runs none of the server's own commands, and has a real index.
TEST(PlayerCommands, CannotSwitchFilteringOffOrRunServerCommands)
{
	TestbedSession testbed({"-listen"});
	testbed.Run("plugin_load " + TestbedSession::Module("quenchline"));
	const struct
	{
		std::string line;
		std::string printed;
	} cases[] = {
		{"client_cmd 0 qln_enable 0", "client_cmd: a player cannot change \"qln_enable\"\n"},
		{"client_cmd 3 qln_log 1", "client_cmd: a player cannot change \"qln_log\"\n"},
		{"client_cmd 3 plugin_unload 0", "client_cmd: a player cannot run \"plugin_unload\"\n"},
		{"client_cmd 3 quit", "client_cmd: a player cannot run \"quit\"\n"},
		{"client_cmd 3 client_cmd 0 qln_reset", "client_cmd: a player cannot run \"client_cmd\"\n"},
		{"client_cmd -1 qln_status", "usage: client_cmd INDEX COMMAND [args ...]\n"},
		{"client_cmd 255 qln_status", "usage: client_cmd INDEX COMMAND [args ...]\n"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(testbed.Run(c.line), c.printed) << c.line;
	EXPECT_EQ(testbed.Run("client_cmd 3 qln_enable").rfind("\"qln_enable\" = \"1\"", 0), 0u);
	testbed.Flood({"--sources", "1", "--first", "127.6.0.1"});
	EXPECT_EQ(Awaited(testbed, "qln_status", "Blocked 1 packets"), QlnStatus(true, {{"127.6.0.1", 1}}, 1));
	EXPECT_EQ(testbed.Quit(), 0);
}
} // namespace
