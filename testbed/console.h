// The server console: output, the command buffer, the built-in commands and the reader of
// standard input. Lines are read on their own thread and run on the frame thread, between
// frames, so that no command ever runs during a receive.
#pragma once

#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "clock.h"

namespace testbed
{
// Console text goes out through tier0, the way the modules print.
void Print(const std::string &text);
void PrintError(const std::string &text);

// A text a module hands over, which may be null.
inline std::string ModuleText(const char *pText)
{
	return pText != nullptr ? pText : "";
}

// Sends tier0's Msg and Warning to standard output, flushed at once for a driving program.
void InstallConsoleOutput();

// One command as typed: its words (quotes removed) and the raw text after the first word.
struct Command
{
	std::vector<std::string> argv;
	std::string argsText;

	const std::string &Name() const { return argv.front(); }
	size_t ArgCount() const { return argv.size() - 1; }
};

// The longest console line, typed or in an exec'd file; a longer one is refused whole.
constexpr size_t kMaxConsoleLineBytes = 4096;
// The largest file exec runs.
constexpr size_t kMaxExecFileBytes = 1024 * 1024;
// What one typed exec may run in all, with the files it runs, nested or in turn: a file that
// execs itself twice would otherwise fan out past any time the console could wait.
constexpr size_t kMaxExecTreeFiles = 256;
constexpr size_t kMaxExecTreeBytes = 4 * kMaxExecFileBytes;
// Lines of standard input that wait their turn while the console is held (by a wait, say);
// lines beyond are dropped, and the console says how many.
constexpr size_t kMaxQueuedInputLines = 4096;

enum class LineRead
{
	Line,    // a line of at most kMaxConsoleLineBytes, without its line end
	TooLong, // a longer one: read to its end and dropped, so that memory stays bounded
	End,     // nothing was left to read
};
// Reads one line from in.
LineRead ReadConsoleLine(std::istream &in, std::string &line);

// Splits a console line into commands at semicolons outside quotes; blank pieces and
// "//" comments are dropped.
std::vector<std::string> SplitCommands(std::string_view line);
// Words of one command; double quotes group words and are removed.
Command ParseCommand(std::string_view text);

class Console
{
public:
	using Handler = std::function<void(const Command &)>;
	// Runs a command that is not built in (the modules' items); fromPlayer when a player
	// sent it. Returns false when nothing has that name.
	using Fallback = std::function<bool(const Command &, bool fromPlayer)>;
	// Tells the modules which client issues the next command (-1 for the server console).
	using CommandClientFn = std::function<void(int)>;

	Console();

	void AddCommand(const std::string &name, Handler handler);
	void SetFallback(Fallback fallback) { m_fallback = std::move(fallback); }
	void SetCommandClientHook(CommandClientFn hook) { m_setCommandClient = std::move(hook); }
	// exec FILE reads folder/FILE: the server sets its game directory's cfg folder, where the
	// engine reads them; until then, cfg under the current folder.
	void SetExecFolder(std::string folder) { m_execFolder = std::move(folder); }

	// Queues a line as if typed at the server console.
	void Submit(const std::string &line);
	// Starts reading standard input (or in, which must outlive the reading); its end counts
	// as "quit" after the lines before it.
	void StartInputThread(std::istream &in = std::cin);

	// Runs queued lines until none is left, a wait is pending or quit was asked for.
	void RunPending(Clock::time_point now);
	bool QuitRequested() const { return m_quit; }

private:
	struct PendingLine
	{
		std::string text;
		int execDepth; // 0 for typed lines; exec'd files nest
		bool endOfInput;
		bool tooLong = false; // refused at reading; text is empty
	};
	struct InputQueue;

	void ExecuteLine(const PendingLine &line);
	void Dispatch(const Command &command, bool fromPlayer = false);
	void AddBuiltins();
	void Exec(const Command &command, int depth);
	void RefuseRestOfExecTree(const std::string &path);

	std::map<std::string, Handler> m_commands;
	Fallback m_fallback;
	std::string m_execFolder = "cfg";
	CommandClientFn m_setCommandClient;
	std::deque<PendingLine> m_buffer;
	std::shared_ptr<InputQueue> m_input;
	Clock::time_point m_waitUntil{};
	bool m_quit = false;
	// Set while a line of an exec'd file runs, so that a nested exec knows its depth.
	int m_currentDepth = 0;
	// What the current typed exec has run so far.
	struct ExecTree
	{
		size_t files = 0;
		size_t bytes = 0;
	} m_execTree;
	Clock::time_point m_now{};
};
} // namespace testbed
