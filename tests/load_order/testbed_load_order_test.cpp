// The load-order matrix on the stand-in server: both modules loaded with plugin_load and
// meta load, taken out with plugin_unload and meta unload (the libraries really closed),
// mire_enable switched in between, and after every step a flood of empty datagrams and
// net_stats, which must show what the chain model says reaches the engine.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chain_model.h"
#include "testbed_session.h"
#include "testbed_texts.h"

namespace load_order
{
namespace
{
const char kGuardLine[] = "The receive slot held a function of an unloaded module";
constexpr int kEmptyDatagrams = 3;
constexpr int kMarkerBytes = 10;

std::string Joined(const std::vector<std::string> &lines)
{
	std::string text;
	for (const std::string &line : lines)
		text += line;
	return text;
}

class Server
{
public:
	// Runs one step and checks what the hosts and mirewatch print.
	void Apply(Step step, const std::vector<std::string> &printed)
	{
		const std::string mirewatch = Joined(printed);
		switch (step)
		{
		case Step::LoadQuenchline:
		{
			const std::string text = Run("plugin_load " + TestbedSession::Module("quenchline"));
			EXPECT_EQ(text.rfind("Loaded plugin 0: \"Quenchline, ", 0), 0u) << text;
			// Its console items are there, registered again when the library stayed in memory.
			EXPECT_EQ(Run("qln_status").rfind("Plugin enabled.\n", 0), 0u);
			break;
		}
		case Step::UnloadQuenchline:
			EXPECT_EQ(Run("plugin_unload 0"), "Unloaded plugin 0\n");
			EXPECT_EQ(Run("qln_status"), "Unknown command \"qln_status\"\n");
			break;
		case Step::LoadMirewatch:
			++m_mirewatchId;
			EXPECT_EQ(Run("meta load " + TestbedSession::Module("mirewatch_mm")),
				mirewatch + "Plugin \"Mirewatch\" loaded with id " + std::to_string(m_mirewatchId) + ".\n");
			break;
		case Step::UnloadMirewatch:
			EXPECT_EQ(Run("meta unload " + std::to_string(m_mirewatchId)),
				mirewatch + "Plugin " + std::to_string(m_mirewatchId) + " unloaded.\n");
			break;
		case Step::MireEnableOff:
			EXPECT_EQ(Run("mire_enable 0"), mirewatch);
			break;
		case Step::MireEnableOn:
			EXPECT_EQ(Run("mire_enable 1"), mirewatch);
			break;
		}
	}

	// Empty datagrams and then one with payload as a marker: once the marker is counted,
	// the empty ones before it have been received too.
	void FloodAndCheck(int emptyResult)
	{
		Run("net_stats reset");
		m_testbed.Flood({"--count", std::to_string(kEmptyDatagrams)});
		m_testbed.Flood({"--count", "1", "--payload", std::to_string(kMarkerBytes)});
		const int empty = emptyResult == 0 ? kEmptyDatagrams : 0;
		const int reported = emptyResult == 25 ? kEmptyDatagrams : 0;
		const std::string expected = NetStats(empty, reported + 1, reported * 25 + kMarkerBytes);
		std::string text;
		for (int attempt = 0; attempt < 400; ++attempt)
		{
			text = FirstLine(Run("net_stats"));
			if (text == expected)
				return;
			Run("wait 25");
		}
		ADD_FAILURE() << "net_stats never showed " << expected << "last: " << text;
	}

	// What net_stats says of the filter on the server's socket, a few frames on.
	std::string SocketFilter()
	{
		const std::string text = Run("wait 30\nnet_stats");
		const size_t at = text.find(", filter ");
		return at == std::string::npos ? text : text.substr(at + 9, text.find('\n', at) - at - 9);
	}

	int Quit() { return m_testbed.Quit(); }
	bool HasSocketFilters() { return m_testbed.HasSocketFilters(); }

	std::string Run(const std::string &line)
	{
		const std::string text = m_testbed.Run(line);
		EXPECT_EQ(text.find(kGuardLine), std::string::npos) << line << " printed " << text;
		return text;
	}

private:
	TestbedSession m_testbed;
	int m_mirewatchId = 0;
};

// Runs the orders one after another in one server: each leaves nothing in the chain, and a
// library it pinned is what the next one loads again.
void RunOrders(const std::vector<std::vector<Step>> &orders)
{
	Server server;
	for (const std::vector<Step> &order : orders)
	{
		ChainModel model(false, false);
		for (size_t i = 0; i < order.size() && !testing::Test::HasFailure(); ++i)
		{
			SCOPED_TRACE(
				"after step " + std::to_string(i + 1) + " (" + ShortName(order[i]) + ") of " + Describe(order));
			server.Apply(order[i], model.Apply(order[i]));
			int baseCalls = 0;
			server.FloodAndCheck(model.Receive({0}, baseCalls));
		}
	}
	EXPECT_EQ(server.Quit(), 0) << "the testbed's exit code; under memcheck its log tells why";
}

TEST(TestbedLoadOrder, EveryOrderWithMireEnableSwitchesKeepsTheServerReceiving)
{
	RunOrders(AllSequences(1, 2));
}

// With qln_kernel 1 after each load of quenchline, and mire_kernel 1 after each of
// mirewatch_mm, one shield program is on the server's socket exactly while a module that
// wants it is loaded and switched on, whatever the order of loads, unloads and switches: the
// second module borrows the first one's program without a word, and takes it over when the
// first switches off or unloads. Any warning would show in the steps' texts.
TEST(TestbedLoadOrder, OneShieldProgramIsOnWhileEitherModuleWantsItInEveryOrder)
{
	Server server;
	SKIP_UNLESS_SOCKET_FILTERS(server);
	for (const std::vector<Step> &order : AllSequences(1, 2))
	{
		ChainModel model(false, false);
		for (size_t i = 0; i < order.size() && !testing::Test::HasFailure(); ++i)
		{
			SCOPED_TRACE(
				"after step " + std::to_string(i + 1) + " (" + ShortName(order[i]) + ") of " + Describe(order));
			server.Apply(order[i], model.Apply(order[i]));
			if (order[i] == Step::LoadQuenchline)
			{
				EXPECT_EQ(server.Run("qln_kernel 1"), "");
			}
			if (order[i] == Step::LoadMirewatch)
			{
				EXPECT_EQ(server.Run("mire_kernel 1"), "");
			}
			const ModuleState &mirewatch = model.State(Module::Mirewatch);
			const bool bQuenchline = model.State(Module::Quenchline).loaded;
			const bool bMirewatch = mirewatch.loaded && mirewatch.Enabled();
			EXPECT_EQ(server.SocketFilter(), bQuenchline || bMirewatch ? "classic, 6 instructions" : "none");
		}
	}
	EXPECT_EQ(server.Quit(), 0);
}

// Both modules loaded with their shields on, in either order: the one switched off last
// keeps the one program on, taken over from the first, with no word between them.
TEST(TestbedLoadOrder, ShieldIsHandedOverAtSwitchOffInEitherOrder)
{
	Server server;
	SKIP_UNLESS_SOCKET_FILTERS(server);
	const std::vector<Step> loads[] = {
		{Step::LoadQuenchline, Step::LoadMirewatch}, {Step::LoadMirewatch, Step::LoadQuenchline}};
	const char *const offs[][2] = {{"qln_kernel 0", "mire_kernel 0"}, {"mire_kernel 0", "qln_kernel 0"}};
	for (const std::vector<Step> &order : loads)
	{
		for (const auto &off : offs)
		{
			SCOPED_TRACE(Describe(order) + ", " + off[0] + " first");
			ChainModel model(false, false);
			for (Step step : order)
				server.Apply(step, model.Apply(step));
			EXPECT_EQ(server.Run("qln_kernel 1\nmire_kernel 1"), "");
			EXPECT_EQ(server.SocketFilter(), "classic, 6 instructions");
			EXPECT_EQ(server.Run(off[0]), "");
			EXPECT_EQ(server.SocketFilter(), "classic, 6 instructions");
			EXPECT_EQ(server.Run(off[1]), "");
			EXPECT_EQ(server.SocketFilter(), "none");
			for (auto step = order.rbegin(); step != order.rend(); ++step)
			{
				const Step unload = *step == Step::LoadQuenchline ? Step::UnloadQuenchline : Step::UnloadMirewatch;
				server.Apply(unload, model.Apply(unload));
			}
		}
	}
	EXPECT_EQ(server.Quit(), 0);
}

// Each module loaded ten times, in the plain orders in turn. Run under memcheck too (the
// testbed_memcheck test), where the testbed's exit code tells of leaks and invalid accesses.
TEST(TestbedLoadOrder, TenLoadsOfEachModuleInTurnLeaveNothingBehind)
{
	const std::vector<std::vector<Step>> plain = AllSequences(1, 0);
	std::vector<std::vector<Step>> orders;
	for (size_t i = 0; i < 10; ++i)
		orders.push_back(plain[i % plain.size()]);
	RunOrders(orders);
}

TEST(TestbedLoadOrder, ReloadsAfterUnloadInEveryOrderKeepTheServerReceiving)
{
	std::vector<std::vector<Step>> reloads;
	for (const std::vector<Step> &order : AllSequences(2, 0))
	{
		if (order.size() > 4)
			reloads.push_back(order);
	}
	RunOrders(reloads);
}
} // namespace
} // namespace load_order
