// The storage the modules take from the engine's allocator for their senders, as mem_stats
// shows it: it grows with new senders and is all given back when the module is unloaded.
#include <string>

#include <gtest/gtest.h>

#include "awaited.h"
#include "testbed_session.h"

namespace
{
unsigned long long BytesInUse(TestbedSession &testbed)
{
	const std::string text = testbed.Run("mem_stats");
	EXPECT_EQ(text.rfind("mem_stats: ", 0), 0u) << text;
	return std::stoull(text.substr(text.find(' ') + 1));
}

struct ModuleCase
{
	const char *label;
	std::string loadCommand; // loads the module named label
	std::string unload;
	std::string listing;    // the command that lists the senders
	std::string lastSender; // how the listing shows the last of the flood's 100 senders
};

class ModuleMemory : public testing::TestWithParam<ModuleCase>
{
};

TEST_P(ModuleMemory, GrowsWithSendersAndIsGivenBackAtUnload)
{
	const ModuleCase &c = GetParam();
	TestbedSession testbed;
	EXPECT_EQ(testbed.Run("mem_stats now"), "usage: mem_stats\n");
	const unsigned long long before = BytesInUse(testbed);
	testbed.Run(c.loadCommand + " " + TestbedSession::Module(c.label));
	testbed.Flood({"--sources", "100", "--first", "127.7.0.1"});
	EXPECT_NE(Awaited(testbed, c.listing, c.lastSender).find(c.lastSender), std::string::npos);
	EXPECT_GT(BytesInUse(testbed), before);
	testbed.Run(c.unload);
	EXPECT_EQ(BytesInUse(testbed), before);
	EXPECT_EQ(testbed.Quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modules, ModuleMemory,
	testing::Values(ModuleCase{"quenchline", "plugin_load", "plugin_unload 0", "qln_status", "\n127.7.0.100       1"},
		ModuleCase{"mirewatch_mm", "meta load", "meta unload 1", "mire_status", "\n 127.7.0.100\t|\t1\n"}),
	[](const testing::TestParamInfo<ModuleCase> &param) { return std::string(param.param.label); });
} // namespace
