// Console lines with words missing or to spare, and unloads of what is not loaded (any
// more): each gets its one clear line, or does what it does without the extra words, and
// the server goes on with both modules and their counts as they were.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "awaited.h"
#include "mirewatch_texts.h"
#include "operator_texts.h"
#include "quenchline_texts.h"
#include "testbed_session.h"

namespace
{
struct InputCase
{
	std::string command;
	std::string printed; // exactly
};

TEST(ConsoleInput, WrongWordCountsGetAClearLineAndChangeNothing)
{
	TestbedSession testbed;
	testbed.Run(TestbedSession::LoadQuenchlineThenMirewatch() + "\nqln_enable 0");
	testbed.Flood({"--sources", "2", "--first", "127.6.0.1"});
	const std::string mireStatus = MireStatus(true, {{"127.6.0.1", 1}, {"127.6.0.2", 1}}) +
		HookBeneathText(TestbedSession::ModuleFile("quenchline"));
	ASSERT_EQ(Awaited(testbed, "mire_status", "127.6.0.2\t"), mireStatus);
	testbed.Run("qln_enable 1");
	const std::string qlnStatus = QlnStatus(true, {}, 0);
	const std::string hosts = testbed.Run("plugin_print\nmeta list");

	const InputCase cases[] = {
		{"qln_status extra words", qlnStatus},
		{"qln_version 1 2", "Version:1.0.0.0\n"},
		{"mire_status all of them", mireStatus},
		{"qln_enable", "\"qln_enable\" = \"1\" ( def. \"1\" )\n - Enables the Quenchline plugin\n"},
		{"plugin_unload", "usage: plugin_unload INDEX (see plugin_print)\n"},
		{"plugin_unload 0 1", "usage: plugin_unload INDEX (see plugin_print)\n"},
		{"plugin_unload -1", "plugin_unload: \"-1\" is no plugin index (see plugin_print)\n"},
		{"plugin_unload 18446744073709551616",
			"plugin_unload: \"18446744073709551616\" is no plugin index (see plugin_print)\n"},
		{"plugin_pause", "usage: plugin_pause INDEX (see plugin_print)\n"},
		{"plugin_load a b", "usage: plugin_load PATH\n"},
		{"meta", "usage: meta load PATH | meta unload ID | meta list | meta info ID | meta cvars ID | meta cmds ID\n"},
		{"meta load",
			"usage: meta load PATH | meta unload ID | meta list | meta info ID | meta cvars ID | meta cmds ID\n"},
		{"meta unload",
			"usage: meta load PATH | meta unload ID | meta list | meta info ID | meta cvars ID | meta cmds ID\n"},
		{"meta unload 1 2",
			"usage: meta load PATH | meta unload ID | meta list | meta info ID | meta cvars ID | meta cmds ID\n"},
		{"meta list all",
			"usage: meta load PATH | meta unload ID | meta list | meta info ID | meta cvars ID | meta cmds ID\n"},
		{"meta unload -1", "meta unload: no plugin has id -1 (see meta list)\n"},
		{"wait", "usage: wait MS (a whole number of milliseconds)\n"},
		{"wait 10 20", "usage: wait MS (a whole number of milliseconds)\n"},
		{"wait -5", "usage: wait MS (a whole number of milliseconds)\n"},
		{"exec", "usage: exec FILE\n"},
		{"exec a b", "usage: exec FILE\n"},
		{"client_cmd", "usage: client_cmd INDEX COMMAND [args ...]\n"},
		{"client_cmd 0", "usage: client_cmd INDEX COMMAND [args ...]\n"},
		{"client_cmd 99999999999 qln_status", "usage: client_cmd INDEX COMMAND [args ...]\n"},
		{"client_cmd 0 nosuchcommand", "Unknown command \"nosuchcommand\"\n"},
		{"net_stats reset now", "usage: net_stats [reset | count BYTES]\n"},
		{"net_stats count", "usage: net_stats [reset | count BYTES]\n"},
		{"net_stats count many", "net_stats count wants a number of bytes from 0 to 65536, not \"many\"\n"},
		{"find", "usage: find TEXT\n"},
	};
	for (const InputCase &c : cases)
		EXPECT_EQ(testbed.Run(c.command), c.printed) << c.command;

	EXPECT_EQ(testbed.Run("plugin_print\nmeta list"), hosts);
	EXPECT_EQ(testbed.Run("qln_status"), qlnStatus);
	EXPECT_EQ(testbed.Run("mire_status"), mireStatus);
	EXPECT_EQ(testbed.Quit(), 0);
}

TEST(ConsoleInput, UnloadingTwiceSaysThereIsNothingToUnload)
{
	TestbedSession testbed;
	testbed.Run(TestbedSession::LoadQuenchlineThenMirewatch());
	EXPECT_EQ(testbed.Run("meta unload 1"), "[-] Mirewatch - Disable\nPlugin 1 unloaded.\n");
	EXPECT_EQ(testbed.Run("meta unload 1"), "meta unload: no plugin has id 1 (see meta list)\n");
	EXPECT_EQ(testbed.Run("meta list"), "Listing 0 plugins:\n");
	EXPECT_EQ(testbed.Run("plugin_unload 0"), "Unloaded plugin 0\n");
	EXPECT_EQ(testbed.Run("plugin_unload 0"), "plugin_unload: no plugin has index 0 (see plugin_print)\n");
	EXPECT_EQ(
		testbed.Run("qln_status\nmire_status"), "Unknown command \"qln_status\"\nUnknown command \"mire_status\"\n");
	EXPECT_EQ(testbed.Quit(), 0);
}

// The game directory as the testbed reports it, with its own separators.
std::string ReportedGameDir(const TestbedSession &testbed)
{
	const std::string startup = testbed.Startup();
	const std::string prefix = "testbed: game directory ";
	const size_t start = startup.find(prefix) + prefix.size();
	return startup.substr(start, startup.find(", ", start) - start);
}

// Lines no operator means, from a slip of the hand or a wrong file: each is refused or cut
// with one clear line, and the console goes on as before.
TEST(ConsoleInput, OverlongLinesNulBytesAndFoldersGetAClearLine)
{
	TestbedSession testbed;
	const std::string gameDir = ReportedGameDir(testbed);
	const std::string sep = gameDir.find('\\') != std::string::npos ? "\\" : "/";
	const std::filesystem::path big = testbed.ConfigDir() / "big.cfg";
	{
		std::ofstream out(big, std::ios::binary);
		const std::string line = "echo filler\n";
		for (size_t written = 0; written <= 1024 * 1024; written += line.size())
			out << line;
	}
	std::ofstream(testbed.ConfigDir() / "overlong.cfg", std::ios::binary)
		<< "echo before\necho " << std::string(5000, 'x') << "\necho after\n";
	std::filesystem::create_directory(testbed.ConfigDir() / "folder.cfg");

	const InputCase cases[] = {
		{"echo " + std::string(5000, 'x'), "console: a line longer than 4096 bytes was refused\n"},
		{"echo " + std::string(4091, 'y'), std::string(4091, 'y') + "\n"},
		{std::string("echo a\0b c", 10), "console: the line ends at a NUL byte; 4 bytes ignored\na\n"},
		{std::string("\0echo hidden", 12), "console: the line ends at a NUL byte; 12 bytes ignored\n"},
		{"exec overlong.cfg", "before\nconsole: a line longer than 4096 bytes was refused\nafter\n"},
		{"exec big.cfg", "exec: big.cfg holds more than 1048576 bytes; none of it runs\n"},
		{"exec folder.cfg", "exec: folder.cfg is a directory\n"},
		{"plugin_load addons", "plugin_load: " + gameDir + sep + "addons is a directory, not a module\n"},
		{"meta load addons/qln", "meta load: " + gameDir + sep + "addons" + sep + "qln is a directory, not a module\n"},
	};
	for (const InputCase &c : cases)
		EXPECT_EQ(testbed.Run(c.command), c.printed) << c.command.substr(0, 40);
	EXPECT_EQ(testbed.Run("echo still here"), "still here\n");
	EXPECT_EQ(testbed.Quit(), 0);
}

// exec opens only a regular file, and nothing it cannot open at once: a FIFO without a
// writer or a serial port would hold the frame and the console for good.
TEST(ConsoleInput, ExecRunsOnlyRegularFilesAndNeverWaits)
{
	TestbedSession testbed;
	const std::filesystem::path cfg = testbed.ConfigDir();
	ASSERT_EQ(mkfifo((cfg / "fifo.cfg").c_str(), 0644), 0);
	const auto refused = [](const std::string &name) {
		return InputCase{"exec " + name, "exec: " + name + " is not a regular file\n"};
	};
	// Under Wine the devices are Windows's, named in any folder, and Wine does not open a
	// FIFO at all. (Built case by case: GCC 12 at -O3 takes a conditional of two lists of
	// these for a use of an uninitialized string.)
	std::vector<InputCase> cases;
	if (Config().launcher.empty())
	{
		std::filesystem::create_symlink("/dev/zero", cfg / "zero.cfg");
		std::filesystem::create_symlink("/dev/null", cfg / "null.cfg");
		cases = {refused("fifo.cfg"), refused("zero.cfg"), refused("null.cfg")};
	}
	else
		cases = {
			{"exec fifo.cfg", "exec: cannot read fifo.cfg\n"}, refused("COM1"), refused("NUL"), refused("com1.cfg")};
	for (const InputCase &c : cases)
		EXPECT_EQ(testbed.Run(c.command), c.printed) << c.command;
	EXPECT_EQ(testbed.Run("echo still here"), "still here\n");
	EXPECT_EQ(testbed.Quit(), 0);
}

// One typed exec runs at most 256 files and 4 MiB in all, however its files exec each
// other; what is left of it then is dropped with one line.
TEST(ConsoleInput, ExecTreesAreBoundedInAll)
{
	TestbedSession testbed;
	const std::filesystem::path dir = testbed.ConfigDir();
	const auto write = [&](const char *name, const std::string &line, size_t times, const std::string &last = "") {
		std::ofstream out(dir / name, std::ios::binary);
		for (size_t i = 0; i < times; ++i)
			out << line << "\n";
		out << last;
	};
	// Three execs of itself in every file: 3^16 files within the depth bound.
	write("fan.cfg", "exec fan.cfg", 3);
	write("one.cfg", "echo one", 1);
	write("wide.cfg", "exec one.cfg", 300, "echo not reached\n");
	// Exactly the largest file exec runs, all comment.
	write("big.cfg", "// " + std::string(1020, 'x'), 1024);
	write("deep.cfg", "exec big.cfg", 5, "echo not reached\n");
	const std::string bound = " not run: one exec may run at most 256 files and 4194304 bytes in all, nested ones "
							  "included; the rest of it is dropped\n";

	std::string expected;
	for (int i = 0; i < 255; ++i)
		expected += "one\n";
	EXPECT_EQ(testbed.Run("exec wide.cfg"), expected + "exec: one.cfg" + bound);
	EXPECT_EQ(testbed.Run("exec deep.cfg"), "exec: big.cfg" + bound);
	const std::string fanned = testbed.Run("exec fan.cfg");
	const std::string last = "exec: fan.cfg" + bound;
	ASSERT_GE(fanned.size(), last.size()) << fanned;
	EXPECT_EQ(fanned.substr(fanned.size() - last.size()), last);
	EXPECT_LT(fanned.size(), size_t{1} << 20);
	// The bound is each typed exec's own.
	EXPECT_EQ(testbed.Run("exec one.cfg; exec one.cfg"), "one\none\n");
	EXPECT_EQ(testbed.Quit(), 0);
}
} // namespace
