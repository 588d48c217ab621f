// The testbed's command line: testbed [-game DIR] [-port N] [-listen] [-maxplayers N]
// [-localtime TIME] [+command args ...].
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "result.h"

namespace testbed
{
// A wall-clock reading as the local-time slot reports it.
struct LocalTime
{
	int year = 0;  // e.g. 2024
	int month = 0; // 1 to 12
	int day = 0;   // 1 to 31
	int hour = 0;
	int minute = 0;
	int second = 0;
};

// The engine's own limit on client slots.
constexpr int kMaxPlayersLimit = 255;

struct Options
{
	std::string gameDir = ".";
	std::uint16_t port = 27015; // 0 picks a free one
	bool listen = false;        // a listen server: the dedicated query answers false
	int maxPlayers = 32;        // client slots, 1 to kMaxPlayersLimit
	std::optional<LocalTime> fixedLocalTime;
	std::vector<std::string> startupCommands; // one console line per +command
};

basics::Result<Options> ParseCommandLine(const std::vector<std::string> &args);
// "YYYY-MM-DD HH:MM:SS", with a blank or a T between date and time.
basics::Result<LocalTime> ParseLocalTime(const std::string &text);
const char *Usage();
} // namespace testbed
