// The testbed's command line, console parsing and input, and module paths.
#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "command_line.h"
#include "console.h"
#include "console_capture.h"
#include "dynamic_library.h"
#include "module_loader.h"

namespace
{
using testbed::Command;
using testbed::Options;

TEST(CommandLine, DefaultsWithoutArguments)
{
	const auto parsed = testbed::ParseCommandLine({});
	ASSERT_TRUE(parsed.Ok());
	EXPECT_EQ(parsed.Value().gameDir, ".");
	EXPECT_EQ(parsed.Value().port, 27015);
	EXPECT_FALSE(parsed.Value().listen);
	EXPECT_EQ(parsed.Value().maxPlayers, 32);
	EXPECT_FALSE(parsed.Value().fixedLocalTime);
	EXPECT_TRUE(parsed.Value().startupCommands.empty());
}

TEST(CommandLine, OptionsAndPlusCommandsInOrder)
{
	const auto parsed = testbed::ParseCommandLine({"-game", "mod", "-port", "0", "-listen", "-maxplayers", "255",
		"+plugin_load", "addons/quenchline", "+echo", "two words", "+quit", "-localtime", "2024-03-07T21:05:02"});
	ASSERT_TRUE(parsed.Ok()) << parsed.ErrorMessage();
	const Options &options = parsed.Value();
	EXPECT_EQ(options.gameDir, "mod");
	EXPECT_EQ(options.port, 0);
	EXPECT_TRUE(options.listen);
	EXPECT_EQ(options.maxPlayers, 255);
	// Words after a +command belong to it, even ones that look like options.
	EXPECT_EQ(options.startupCommands,
		(std::vector<std::string>{
			"plugin_load addons/quenchline", "echo \"two words\"", "quit -localtime 2024-03-07T21:05:02"}));
	EXPECT_FALSE(options.fixedLocalTime);
}

TEST(CommandLine, LocalTimeIsReadWhole)
{
	// Each text is a single argument with a space between date and time. The February 29 rows pin
	// both leap year rules: 2024 divides by 4, and 2000 divides by 400.
	const struct
	{
		std::string text;
		std::vector<int> fields;
	} cases[] = {
		{"2024-03-07 21:05:02", {2024, 3, 7, 21, 5, 2}},
		{"2024-02-29 00:00:00", {2024, 2, 29, 0, 0, 0}},    // a leap year
		{"2000-02-29 23:59:59", {2000, 2, 29, 23, 59, 59}}, // a leap year, though a century
		{"2023-12-31 12:00:00", {2023, 12, 31, 12, 0, 0}},
	};
	for (const auto &c : cases)
	{
		const auto parsed = testbed::ParseCommandLine({"-localtime", c.text});
		ASSERT_TRUE(parsed.Ok()) << parsed.ErrorMessage();
		const testbed::LocalTime time = *parsed.Value().fixedLocalTime;
		// Comparing all six fields as one vector makes a failure print the whole time, so swapped
		// fields show at once.
		EXPECT_EQ(std::vector<int>({time.year, time.month, time.day, time.hour, time.minute, time.second}), c.fields)
			<< c.text;
	}
}

TEST(CommandLine, BadArgumentsSayWhat)
{
	const struct
	{
		std::vector<std::string> args;
		std::string error;
	} cases[] = {
		{{"-port", "65536"}, "-port wants a number from 0 to 65535, not \"65536\""},
		{{"-port", "27o15"}, "-port wants a number from 0 to 65535, not \"27o15\""},
		{{"-port"}, "-port needs a value"},
		{{"-game"}, "-game needs a value"},
		{{"-game", ""}, "-game needs a directory"},
		{{"-frobnicate"}, "unknown option \"-frobnicate\""},
		{{"-maxplayers", "0"}, "-maxplayers wants a number from 1 to 255, not \"0\""},
		{{"-maxplayers", "256"}, "-maxplayers wants a number from 1 to 255, not \"256\""},
		{{"-maxplayers", "many"}, "-maxplayers wants a number from 1 to 255, not \"many\""},
		{{"-maxplayers"}, "-maxplayers needs a value"},
		{{"+"}, "a lone \"+\" names no command"},
		{{"-localtime", "2024-13-07 21:05:02"},
			"-localtime wants \"YYYY-MM-DD HH:MM:SS\", not \"2024-13-07 21:05:02\""},
		{{"-localtime", "yesterday"}, "-localtime wants \"YYYY-MM-DD HH:MM:SS\", not \"yesterday\""},
		{{"-localtime", "2023-02-31 10:00:00"}, "-localtime: 2023-02-31 is no date: that month has fewer days"},
		{{"-localtime", "2023-02-29 10:00:00"}, "-localtime: 2023-02-29 is no date: that month has fewer days"},
		{{"-localtime", "1900-02-29 10:00:00"}, "-localtime: 1900-02-29 is no date: that month has fewer days"},
		{{"-localtime", "2024-04-31 10:00:00"}, "-localtime: 2024-04-31 is no date: that month has fewer days"},
	};
	for (const auto &c : cases)
	{
		const auto parsed = testbed::ParseCommandLine(c.args);
		ASSERT_FALSE(parsed.Ok()) << c.error;
		EXPECT_EQ(parsed.ErrorMessage(), c.error);
	}
}

TEST(ConsoleParsing, LinesSplitAtSemicolonsOutsideQuotes)
{
	// Quotes stay in the split commands, because taking them off is left to ParseCommand. Empty
	// pieces vanish, and // outside quotes ends the whole line, so the quit behind it is not a
	// command.
	const struct
	{
		std::string line;
		std::vector<std::string> commands;
	} cases[] = {
		{"echo a; echo b", {"echo a", "echo b"}},
		{"echo \"a;b\"; quit", {"echo \"a;b\"", "quit"}},
		{"  ;; ", {}},
		{"echo a // the rest is a comment; quit", {"echo a"}},
		{"echo \"http://x\"", {"echo \"http://x\""}},
	};
	for (const auto &c : cases)
		EXPECT_EQ(testbed::SplitCommands(c.line), c.commands) << c.line;
}

TEST(ConsoleParsing, WordsAndTheTextAfterTheName)
{
	// argv has the quotes removed and runs of spaces collapsed; argsText keeps both as typed and
	// loses only the spaces at its ends. So "  echo  two   words " gives the words two and words,
	// but the text "two   words".
	const struct
	{
		std::string text;
		std::vector<std::string> argv;
		std::string argsText;
	} cases[] = {
		{"qln_enable 0", {"qln_enable", "0"}, "0"},
		{"  echo  two   words ", {"echo", "two", "words"}, "two   words"},
		{"mire_enable \"1.5\"", {"mire_enable", "1.5"}, "\"1.5\""},
		{"meta load \"dir with space/mod\"", {"meta", "load", "dir with space/mod"}, "load \"dir with space/mod\""},
		{"plugin_print", {"plugin_print"}, ""},
	};
	for (const auto &c : cases)
	{
		const Command command = testbed::ParseCommand(c.text);
		EXPECT_EQ(command.argv, c.argv) << c.text;
		EXPECT_EQ(command.argsText, c.argsText) << c.text;
	}
}

// Standard input whose reader can be seen to have taken its last line.
class EndSignallingInput : public std::stringbuf
{
public:
	explicit EndSignallingInput(const std::string &text) : std::stringbuf(text, std::ios::in) {}
	// Atomic because the console's input thread sets it while the test's thread polls it.
	std::atomic<bool> reachedEnd{false};

protected:
	// The stream buffer calls this when its readable characters are used up. The text ends in a
	// newline, so a reader going line by line meets the end only when it comes back for a line
	// after the last.
	int_type underflow() override
	{
		const int_type c = std::stringbuf::underflow();
		if (traits_type::eq_int_type(c, traits_type::eof()))
			reachedEnd = true;
		return c;
	}
};

TEST(StandardInput, LinesBeyondTheBoundWhileAWaitHoldsTheConsoleAreDroppedAndCounted)
{
	// The bound is 4096, so 5000 lines are typed: 0 to 4095 are kept and 4096 to 4999 are dropped.
	const size_t typed = testbed::kMaxQueuedInputLines + 904;
	std::string text;
	std::string kept;
	for (size_t i = 0; i < typed; ++i)
	{
		text += "echo " + std::to_string(i) + "\n";
		if (i < testbed::kMaxQueuedInputLines)
			kept += std::to_string(i) + "\n";
	}
	// The buffer and the stream are declared before the console, so they are destroyed after it
	// and outlive the console whose thread reads them.
	EndSignallingInput input(text);
	std::istream in(&input);
	testbed::Console console;
	ConsoleCapture capture;
	const auto start = std::chrono::steady_clock::now();
	// The wait has to be running before the input thread starts; otherwise some lines could be
	// executed early, making room in the queue and changing the count of dropped lines.
	console.Submit("wait 1000");
	console.RunPending(start);
	console.StartInputThread(in);
	// The deadline bounds both loops below, so a stuck reader ends in failed expectations instead
	// of a hanging test.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (!input.reachedEnd && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	// One millisecond before the wait is over nothing may be printed. The time is passed in, so
	// the result doesn't depend on how long the reading really took.
	console.RunPending(start + std::chrono::milliseconds(999));
	EXPECT_EQ(capture.messages, "");
	// No typed line says quit, so the request this loop waits for comes from the input ending,
	// after the kept lines have had their turn.
	while (!console.QuitRequested() && std::chrono::steady_clock::now() < deadline)
		console.RunPending(start + std::chrono::seconds(1));
	EXPECT_EQ(capture.warnings, "console: 904 lines of standard input were dropped; at most 4096 wait their turn\n");
	EXPECT_EQ(capture.messages, kept);
	EXPECT_TRUE(console.QuitRequested());
}

// Metamod:Source's rule: the suffix goes only onto a file name without an extension.
TEST(ModulePath, RelativeToTheGameDirectoryWithTheSuffixAddedToABareName)
{
	const std::string suffix = dynlib::ModuleSuffix();
	const std::string sep(1, PLATFORM_PATH_SEPARATOR);
	// Both kinds of slash become the platform's separator. Only a dot in the file name counts as
	// an extension, so the folder v1.2 doesn't stop the suffix; a trailing dot with nothing behind
	// it doesn't either, while .bin does.
	const struct
	{
		std::string typed, resolved;
	} cases[] = {
		{"addons/quenchline", "game" + sep + "addons" + sep + "quenchline" + suffix},
		{"addons/quenchline" + suffix, "game" + sep + "addons" + sep + "quenchline" + suffix},
		{"addons\\mirewatch\\bin/mirewatch_mm",
			"game" + sep + "addons" + sep + "mirewatch" + sep + "bin" + sep + "mirewatch_mm" + suffix},
		{"addons/v1.2/quenchline", "game" + sep + "addons" + sep + "v1.2" + sep + "quenchline" + suffix},
		{"addons/quenchline.", "game" + sep + "addons" + sep + "quenchline." + suffix},
		{"addons/quenchline.bin", "game" + sep + "addons" + sep + "quenchline.bin"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(testbed::ResolveModulePath(c.typed, "game"), c.resolved) << c.typed;
}
} // namespace
