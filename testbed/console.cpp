#include "console.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include "regular_file.h"
#include "tier0/dbg.h"
#include "whole_number.h"

namespace testbed
{
namespace
{
constexpr int kMaxExecDepth = 16;
// Client indices the engine hands out: one slot per player, at most 255 players.
constexpr int kMaxClients = 255;

SpewRetval_t WriteToStdout(SpewType_t, const char *pText)
{
	std::fputs(pText, stdout);
	std::fflush(stdout);
	return SPEW_CONTINUE;
}

bool IsBlank(char c)
{
	return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text)
{
	while (!text.empty() && IsBlank(text.front()))
		text.remove_prefix(1);
	while (!text.empty() && IsBlank(text.back()))
		text.remove_suffix(1);
	return text;
}

std::string Lowercase(std::string text)
{
	for (char &c : text)
		if (c >= 'A' && c <= 'Z')
			c = static_cast<char>(c - 'A' + 'a');
	return text;
}
} // namespace

LineRead ReadConsoleLine(std::istream &in, std::string &line)
{
	line.clear();
	bool any = false;
	bool tooLong = false;
	for (std::istream::int_type c = in.get(); c != std::istream::traits_type::eof(); c = in.get())
	{
		any = true;
		if (c == '\n')
			break;
		if (line.size() < kMaxConsoleLineBytes)
			line.push_back(static_cast<char>(c));
		else
			tooLong = true;
	}
	if (!any)
		return LineRead::End;
	if (tooLong)
	{
		line.clear();
		return LineRead::TooLong;
	}
	return LineRead::Line;
}

void Print(const std::string &text)
{
	Msg("%s", text.c_str());
}

void PrintError(const std::string &text)
{
	Warning("%s", text.c_str());
}

void InstallConsoleOutput()
{
	SpewOutputFunc(WriteToStdout);
}

std::vector<std::string> SplitCommands(std::string_view line)
{
	std::vector<std::string> commands;
	bool quoted = false;
	size_t start = 0;
	for (size_t i = 0; i <= line.size(); ++i)
	{
		const bool atEnd = i == line.size();
		if (!atEnd && line[i] == '"')
			quoted = !quoted;
		const bool comment = !atEnd && !quoted && line.substr(i, 2) == "//";
		if (atEnd || comment || (!quoted && line[i] == ';'))
		{
			const std::string_view piece = Trim(line.substr(start, i - start));
			if (!piece.empty())
				commands.emplace_back(piece);
			if (comment)
				break;
			start = i + 1;
		}
	}
	return commands;
}

Command ParseCommand(std::string_view text)
{
	Command command;
	text = Trim(text);
	size_t i = 0;
	while (i < text.size())
	{
		while (i < text.size() && IsBlank(text[i]))
			++i;
		if (i >= text.size())
			break;
		if (command.argv.size() == 1)
			command.argsText = std::string(Trim(text.substr(i)));
		std::string word;
		if (text[i] == '"')
		{
			for (++i; i < text.size() && text[i] != '"'; ++i)
				word += text[i];
			++i; // the closing quote, when there is one
		}
		else
		{
			for (; i < text.size() && !IsBlank(text[i]); ++i)
				word += text[i];
		}
		command.argv.push_back(word);
	}
	return command;
}

namespace
{
// The text after a command's first argument, as typed.
std::string TextAfterFirstArgument(const Command &command)
{
	// argsText begins with the first argument: the rest of it follows that word.
	return ParseCommand(command.argsText).argsText;
}
} // namespace

// Shared with the reader thread, which may outlive the console while it waits for a line.
struct Console::InputQueue
{
	std::mutex mutex;
	std::deque<PendingLine> lines;
	size_t dropped = 0; // since the console last took lines
	bool ended = false;
};

Console::Console()
{
	AddBuiltins();
}

void Console::AddCommand(const std::string &name, Handler handler)
{
	m_commands[Lowercase(name)] = std::move(handler);
}

void Console::Submit(const std::string &line)
{
	m_buffer.push_back({line.substr(0, kMaxConsoleLineBytes), 0, false, line.size() > kMaxConsoleLineBytes});
}

void Console::StartInputThread(std::istream &in)
{
	m_input = std::make_shared<InputQueue>();
	std::thread([queue = m_input, &in] {
		std::string line;
		for (LineRead read; (read = ReadConsoleLine(in, line)) != LineRead::End;)
		{
			std::lock_guard<std::mutex> lock(queue->mutex);
			if (queue->lines.size() < kMaxQueuedInputLines)
				queue->lines.push_back({line, 0, false, read == LineRead::TooLong});
			else
				++queue->dropped;
		}
		std::lock_guard<std::mutex> lock(queue->mutex);
		queue->ended = true;
	}).detach();
}

void Console::RunPending(Clock::time_point now)
{
	m_now = now;
	// Typed lines are taken only once everything before them has run, so that lines held
	// back by a wait stay in the bounded queue. A copy keeps the queue alive until its lock
	// is released, even once it is dropped.
	const std::shared_ptr<InputQueue> input = m_input;
	if (input && m_buffer.empty() && now >= m_waitUntil)
	{
		std::lock_guard<std::mutex> lock(input->mutex);
		if (input->dropped > 0)
			PrintError("console: " + std::to_string(input->dropped) +
				" lines of standard input were dropped; at most " + std::to_string(kMaxQueuedInputLines) +
				" wait their turn\n");
		input->dropped = 0;
		for (PendingLine &line : input->lines)
			m_buffer.push_back(std::move(line));
		input->lines.clear();
		if (input->ended)
		{
			m_buffer.push_back({"", 0, true});
			m_input.reset();
		}
	}
	while (!m_quit && !m_buffer.empty() && now >= m_waitUntil)
	{
		const PendingLine line = std::move(m_buffer.front());
		m_buffer.pop_front();
		ExecuteLine(line);
	}
}

void Console::ExecuteLine(const PendingLine &line)
{
	if (line.endOfInput)
	{
		m_quit = true;
		return;
	}
	if (line.tooLong)
	{
		PrintError("console: a line longer than " + std::to_string(kMaxConsoleLineBytes) + " bytes was refused\n");
		return;
	}
	// The engine's console lines are C strings: a NUL byte ends one.
	std::string_view text = line.text;
	if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
	{
		PrintError("console: the line ends at a NUL byte; " + std::to_string(text.size() - nul) + " bytes ignored\n");
		text = text.substr(0, nul);
	}
	std::vector<std::string> commands = SplitCommands(text);
	if (commands.size() > 1)
	{
		// One command at a time from the buffer, so that a wait holds back the rest of its line.
		for (auto command = commands.rbegin(); command != commands.rend(); ++command)
			m_buffer.push_front({std::move(*command), line.execDepth, false});
		return;
	}
	if (commands.empty())
		return;
	m_currentDepth = line.execDepth;
	if (m_setCommandClient)
		m_setCommandClient(-1);
	Dispatch(ParseCommand(commands.front()));
}

void Console::Dispatch(const Command &command, bool fromPlayer)
{
	if (command.argv.empty())
		return;
	const auto builtin = m_commands.find(Lowercase(command.Name()));
	if (builtin != m_commands.end())
	{
		// The server's own commands (loading modules, exec, quit, ...) are the operator's.
		if (fromPlayer)
			PrintError("client_cmd: a player cannot run \"" + command.Name() + "\"\n");
		else
			builtin->second(command);
	}
	else if (!m_fallback || !m_fallback(command, fromPlayer))
		PrintError("Unknown command \"" + command.Name() + "\"\n");
}

void Console::Exec(const Command &command, int depth)
{
	if (command.ArgCount() != 1)
	{
		PrintError("usage: exec FILE\n");
		return;
	}
	if (depth >= kMaxExecDepth)
	{
		PrintError("exec: " + command.argv[1] + " nests more than " + std::to_string(kMaxExecDepth) + " levels deep\n");
		return;
	}
	const std::string &path = command.argv[1];
	// A typed exec starts a tree of its own; the files it runs, nested or in turn, share it.
	if (depth == 0)
		m_execTree = {};
	if (++m_execTree.files > kMaxExecTreeFiles)
	{
		RefuseRestOfExecTree(path);
		return;
	}
	std::FILE *pFile = nullptr;
	// Joined as text: a name that starts at the root still names a file inside the folder.
	const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
	switch (OpenRegularFile(m_execFolder + separator + path, &pFile))
	{
	case FileOpening::Opened:
		break;
	case FileOpening::Folder:
		PrintError("exec: " + path + " is a directory\n");
		return;
	case FileOpening::NotRegular:
		PrintError("exec: " + path + " is not a regular file\n");
		return;
	case FileOpening::Unreadable:
		PrintError("exec: cannot read " + path + "\n");
		return;
	}
	// Read whole before anything of it runs, and at most one byte past the bound, so that
	// a file that grows as it is read is refused instead of filling memory.
	std::string content(kMaxExecFileBytes + 1, '\0');
	content.resize(std::fread(content.data(), 1, content.size(), pFile));
	const bool failed = std::ferror(pFile) != 0;
	std::fclose(pFile);
	if (failed)
	{
		PrintError("exec: cannot read " + path + "\n");
		return;
	}
	if (content.size() > kMaxExecFileBytes)
	{
		PrintError(
			"exec: " + path + " holds more than " + std::to_string(kMaxExecFileBytes) + " bytes; none of it runs\n");
		return;
	}
	m_execTree.bytes += content.size();
	if (m_execTree.bytes > kMaxExecTreeBytes)
	{
		RefuseRestOfExecTree(path);
		return;
	}
	// The file's lines go to the front of the buffer, so they run before anything queued
	// after the exec and a wait inside the file holds back what follows it.
	std::istringstream in(content);
	std::vector<PendingLine> lines;
	std::string text;
	for (LineRead read; (read = ReadConsoleLine(in, text)) != LineRead::End;)
		lines.push_back({text, depth + 1, false, read == LineRead::TooLong});
	m_buffer.insert(m_buffer.begin(), lines.begin(), lines.end());
}

void Console::RefuseRestOfExecTree(const std::string &path)
{
	PrintError("exec: " + path + " not run: one exec may run at most " + std::to_string(kMaxExecTreeFiles) +
		" files and " + std::to_string(kMaxExecTreeBytes) + " bytes in all, nested ones included; the rest of it is " +
		"dropped\n");
	// The tree's lines are the ones at the front of the buffer, before any typed line.
	while (!m_buffer.empty() && m_buffer.front().execDepth > 0)
		m_buffer.pop_front();
}

void Console::AddBuiltins()
{
	AddCommand("echo", [](const Command &command) {
		std::string text;
		for (size_t i = 1; i < command.argv.size(); ++i)
			text += (i > 1 ? " " : "") + command.argv[i];
		Print(text + "\n");
	});
	AddCommand("quit", [this](const Command &) { m_quit = true; });
	AddCommand("exec", [this](const Command &command) { Exec(command, m_currentDepth); });
	AddCommand("wait", [this](const Command &command) {
		const std::string text = command.ArgCount() == 1 ? command.argv[1] : "";
		const std::optional<int> milliseconds = basics::ParseWholeNumber<int>(text, 0);
		if (!milliseconds)
		{
			PrintError("usage: wait MS (a whole number of milliseconds)\n");
			return;
		}
		m_waitUntil = m_now + std::chrono::milliseconds(*milliseconds);
	});
	AddCommand("client_cmd", [this](const Command &command) {
		const std::string index = command.ArgCount() >= 2 ? command.argv[1] : "";
		const std::optional<int> client = basics::ParseWholeNumber<int>(index, 0, kMaxClients - 1);
		if (!client)
		{
			PrintError("usage: client_cmd INDEX COMMAND [args ...]\n");
			return;
		}
		// What follows the index is the player's command, run with that client recorded.
		if (m_setCommandClient)
			m_setCommandClient(*client);
		Dispatch(ParseCommand(TextAfterFirstArgument(command)), true);
	});
}
} // namespace testbed
