/*
 * Turns the program's arguments into an Options value, or into an error message. ParseCommandLine
 * walks the words once from left to right: an option's value is checked and stored, while a word
 * starting with + begins a console line that takes in the words after it. Those lines are only
 * collected here, in order, for the console to split and run later. ParseLocalTime checks its text
 * by position, then by range, then against the calendar.
 */
#include "command_line.h"

#include "whole_number.h"

namespace testbed
{
namespace
{
// Keeps a +command argument one word when the console splits the line again.
std::string QuoteIfNeeded(const std::string &word)
{
	// An empty word is quoted too, or it would vanish between the blanks. Unquoted, a;b would be
	// cut into two commands at the semicolon.
	if (!word.empty() && word.find_first_of(" \t;") == std::string::npos)
		return word;
	return "\"" + word + "\"";
}

int DaysInMonth(int year, int month)
{
	static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
	// 1900 is divisible by 100 but not by 400, so its February has 28 days; 2000 passes the last
	// test and gets 29.
	const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
	return month == 2 && leap ? 29 : kDays[month - 1];
}
} // namespace

const char *Usage()
{
	return "usage: testbed [-game DIR] [-port N] [-listen] [-maxplayers N] [-localtime \"YYYY-MM-DD HH:MM:SS\"]\n"
		   "               [+command args ...]\n"
		   "  -game DIR     game directory the engine reports (default: the current directory)\n"
		   "  -port N       UDP port on 127.0.0.1 (default 27015; 0 picks a free one)\n"
		   "  -listen       run as a listen server (the dedicated query answers false)\n"
		   "  -maxplayers N client slots, 1 to 255 (default 32)\n"
		   "  -localtime T  the local-time slot reports T, always (for reproducible logs)\n"
		   "  +command ...  run at start-up, in order; then console lines are read from standard input\n";
}

basics::Result<LocalTime> ParseLocalTime(const std::string &text)
{
	const basics::Error bad{"-localtime wants \"YYYY-MM-DD HH:MM:SS\", not \"" + text + "\""};
	// The length test comes first, so the fixed positions read after it lie inside the text.
	if (text.size() != 19 || text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') ||
		text[13] != ':' || text[16] != ':')
		return bad;
	const auto year = basics::ParseWholeNumber<int>(text.substr(0, 4), 1900, 9999);
	const auto month = basics::ParseWholeNumber<int>(text.substr(5, 2), 1, 12);
	const auto day = basics::ParseWholeNumber<int>(text.substr(8, 2), 1, 31);
	const auto hour = basics::ParseWholeNumber<int>(text.substr(11, 2), 0, 23);
	const auto minute = basics::ParseWholeNumber<int>(text.substr(14, 2), 0, 59);
	const auto second = basics::ParseWholeNumber<int>(text.substr(17, 2), 0, 59);
	if (!year || !month || !day || !hour || !minute || !second)
		return bad;
	// 2023-02-29 passes the range checks above and fails here, 29 being more than 28.
	if (*day > DaysInMonth(*year, *month))
		return basics::Error{"-localtime: " + text.substr(0, 10) + " is no date: that month has fewer days"};
	return LocalTime{*year, *month, *day, *hour, *minute, *second};
}

basics::Result<Options> ParseCommandLine(const std::vector<std::string> &args)
{
	Options options;
	for (size_t i = 0; i < args.size(); ++i)
	{
		const std::string &arg = args[i];
		if (!arg.empty() && arg[0] == '+')
		{
			if (arg.size() == 1)
				return basics::Error{"a lone \"+\" names no command"};
			std::string line = arg.substr(1);
			// Takes words up to the next one starting with +, options included: +echo hi -port 1
			// becomes the line "echo hi -port 1". The testbed's own options therefore have to come
			// before the first +command.
			while (i + 1 < args.size() && (args[i + 1].empty() || args[i + 1][0] != '+'))
			{
				line += ' ';
				line += QuoteIfNeeded(args[++i]);
			}
			options.startupCommands.push_back(line);
			continue;
		}
		const bool takesValue = arg == "-game" || arg == "-port" || arg == "-maxplayers" || arg == "-localtime";
		// Tested once here, so that the branches below can step to args[++i] without a bounds
		// check.
		if (takesValue && i + 1 >= args.size())
			return basics::Error{arg + " needs a value"};
		if (arg == "-game")
			options.gameDir = args[++i];
		else if (arg == "-port")
		{
			const auto port = basics::ParseWholeNumber<int>(args[++i], 0, 65535);
			if (!port)
				return basics::Error{"-port wants a number from 0 to 65535, not \"" + args[i] + "\""};
			options.port = static_cast<std::uint16_t>(*port);
		}
		else if (arg == "-maxplayers")
		{
			const auto players = basics::ParseWholeNumber<int>(args[++i], 1, kMaxPlayersLimit);
			if (!players)
				return basics::Error{"-maxplayers wants a number from 1 to 255, not \"" + args[i] + "\""};
			options.maxPlayers = *players;
		}
		else if (arg == "-localtime")
		{
			basics::Result<LocalTime> time = ParseLocalTime(args[++i]);
			if (!time.Ok())
				return basics::Error{time.ErrorMessage()};
			options.fixedLocalTime = time.Value();
		}
		else if (arg == "-listen")
			options.listen = true;
		else
			return basics::Error{"unknown option \"" + arg + "\""};
	}
	// The default is ".", so an empty name here came from -game itself.
	if (options.gameDir.empty())
		return basics::Error{"-game needs a directory"};
	return options;
}
} // namespace testbed
