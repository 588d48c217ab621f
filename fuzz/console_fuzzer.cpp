// The testbed's console input: lines read with their bound, split into commands and parsed
// into words, then run by a console whose commands only record what reached them. Checks
// what the reader, the splitting and the parsing promise, beyond not crashing.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "tier0/dbg.h"

namespace
{
void Require(bool condition, const char *pWhat)
{
	if (!condition)
	{
		std::fprintf(stderr, "console promise broken: %s\n", pWhat);
		std::abort();
	}
}

bool IsBlank(char c)
{
	return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Words split at blanks, for text without quotes.
std::vector<std::string> PlainWords(std::string_view text)
{
	std::vector<std::string> words;
	std::string word;
	for (const char c : text)
	{
		if (!IsBlank(c))
			word += c;
		else if (!word.empty())
			words.push_back(std::move(word)), word.clear();
	}
	if (!word.empty())
		words.push_back(word);
	return words;
}

void CheckCommand(const std::string &piece)
{
	Require(!piece.empty() && !IsBlank(piece.front()) && !IsBlank(piece.back()), "a piece is trimmed and not empty");
	Require(testbed::SplitCommands(piece) == std::vector<std::string>{piece}, "a piece splits into itself");
	const testbed::Command command = testbed::ParseCommand(piece);
	Require(!command.argv.empty(), "a piece has a name");
	Require(command.argv.size() > 1 || command.argsText.empty(), "text after the name only with words after it");
	Require(piece.find(command.argsText) != std::string::npos, "the text after the name is the piece's own");
	if (piece.find('"') == std::string::npos)
		Require(command.argv == PlainWords(piece), "without quotes the words are the blank-separated ones");
}

SpewRetval_t Discard(SpewType_t, const char *)
{
	return SPEW_CONTINUE;
}

// Reads text as the console does and checks each line; returns the lines kept.
std::vector<std::string> ReadLines(const std::string &input)
{
	std::istringstream in(input);
	std::vector<std::string> lines;
	std::string rebuilt;
	bool anyTooLong = false;
	std::string line;
	for (testbed::LineRead read; (read = testbed::ReadConsoleLine(in, line)) != testbed::LineRead::End;)
	{
		if (read == testbed::LineRead::TooLong)
		{
			Require(line.empty(), "a refused line hands over nothing");
			anyTooLong = true;
			continue;
		}
		Require(line.size() <= testbed::kMaxConsoleLineBytes, "a line keeps its bound");
		Require(line.find('\n') == std::string::npos, "a line holds no line end");
		rebuilt += line + "\n";
		lines.push_back(line);
	}
	if (!anyTooLong)
		Require(rebuilt == input || rebuilt == input + "\n", "the lines are the input");
	return lines;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t size)
{
	const std::string input(reinterpret_cast<const char *>(pData), size);
	// Inputs stay below the line bound; the same text around a run of filler makes a line
	// beyond it, which must be refused whole while the lines around it are kept.
	const std::string overlong = input + std::string(testbed::kMaxConsoleLineBytes, 'x') + input;
	ReadLines(overlong);
	const std::vector<std::string> lines = ReadLines(input);

	for (const std::string &text : lines)
	{
		for (const std::string &piece : testbed::SplitCommands(text))
			CheckCommand(piece);
	}

	// Only names the console keeps for itself (echo, wait, client_cmd, quit) run as they
	// are; exec would read files, so it only records too.
	SpewOutputFunc(Discard);
	testbed::Console console;
	console.AddCommand("exec", [](const testbed::Command &) {});
	console.SetFallback([](const testbed::Command &command, bool) {
		Require(!command.argv.empty(), "a command has a name");
		return true;
	});
	for (const std::string &text : lines)
		console.Submit(text);
	console.Submit(overlong);
	// Past the longest wait a command can ask for, twice: what one wait held back runs.
	const auto later = std::chrono::steady_clock::now() + std::chrono::hours(24 * 30);
	console.RunPending(later);
	console.RunPending(later + std::chrono::hours(24 * 30));
	SpewOutputFunc(nullptr);
	return 0;
}
