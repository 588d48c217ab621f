#include <algorithm>
#include <climits>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "attacker_log.h"
#include "console_capture.h"
#include "fake_engine_server.h"
#include "local_time_playback.h"
#include "sender_record.h"
#include "server_plugin.h"
#include "temp_dir.h"
#include "tier0/vcr.h"

namespace
{
class AttackerLogTest : public testing::Test
{
protected:
	void SetUp() override
	{
		std::filesystem::create_directories(LogFile().parent_path());
		m_Engine.gameDir = GameDir().string();
		g_pEngineServer = &m_Engine;
	}
	void TearDown() override { g_pEngineServer = nullptr; }

	std::filesystem::path GameDir() const { return m_Dir.path / "mod"; }
	std::filesystem::path LogFile() const { return GameDir() / "addons" / "qln" / "log.txt"; }

	TempDir m_Dir;
	FakeEngineServer m_Engine;
	LocalTimePlayback m_Time;
};

struct LineCase
{
	int year, month, day, hour, minute, second;
	const char *sender;
	const char *line;
};

class AttackerLogLine : public AttackerLogTest, public testing::WithParamInterface<LineCase>
{
};

TEST_P(AttackerLogLine, GivesLocalDateAnd12HourTime)
{
	const LineCase &c = GetParam();
	LocalTimePlayback::Set(c.year, c.month, c.day, c.hour, c.minute, c.second);
	LogNewAttacker(Ip(c.sender));
	EXPECT_EQ(ReadBytes(LogFile()), c.line + kLineEnd);
	EXPECT_EQ(m_Engine.gameDirSizes, std::vector<int>{256});
}

INSTANTIATE_TEST_SUITE_P(Times, AttackerLogLine,
	testing::Values(LineCase{2024, 3, 7, 21, 5, 2, "192.0.2.7", "[03/07/24 09:05:02 PM] Blocked 192.0.2.7."},
		LineCase{2024, 3, 7, 0, 15, 30, "10.0.0.1", "[03/07/24 12:15:30 AM] Blocked 10.0.0.1."},
		LineCase{2024, 3, 7, 11, 59, 59, "10.0.0.1", "[03/07/24 11:59:59 AM] Blocked 10.0.0.1."},
		LineCase{2024, 3, 7, 12, 15, 30, "10.0.0.1", "[03/07/24 12:15:30 PM] Blocked 10.0.0.1."},
		LineCase{2024, 3, 7, 13, 0, 0, "10.0.0.1", "[03/07/24 01:00:00 PM] Blocked 10.0.0.1."},
		LineCase{2000, 1, 1, 8, 9, 7, "255.255.255.255", "[01/01/00 08:09:07 AM] Blocked 255.255.255.255."},
		LineCase{2099, 12, 31, 23, 59, 59, "0.0.0.0", "[12/31/99 11:59:59 PM] Blocked 0.0.0.0."},
		LineCase{2016, 12, 31, 23, 59, 60, "10.0.0.1", "[12/31/16 11:59:60 PM] Blocked 10.0.0.1."}));

// What an odd engine's local-time slot may report: no line, and no file is created for it.
struct OddTimeCase
{
	const char *label;
	void (*fill)(struct tm *today); // null: the slot is empty
};

template <int tm::*Field, int Value> void FillWith(struct tm *today)
{
	*today = {};
	today->tm_year = 124;
	today->tm_mday = 7;
	today->*Field = Value;
}

class AttackerLogOddTime : public AttackerLogTest, public testing::WithParamInterface<OddTimeCase>
{
};

TEST_P(AttackerLogOddTime, GetsNoLine)
{
	g_pVCR->Hook_LocalTime = GetParam().fill; // the fixture's playback puts its own back
	LogNewAttacker(Ip("192.0.2.7"));
	EXPECT_FALSE(std::filesystem::exists(LogFile()));
}

INSTANTIATE_TEST_SUITE_P(Slots, AttackerLogOddTime,
	testing::Values(OddTimeCase{"EmptySlot", nullptr}, OddTimeCase{"MonthMax", FillWith<&tm::tm_mon, INT_MAX>},
		OddTimeCase{"Month12", FillWith<&tm::tm_mon, 12>}, OddTimeCase{"MonthNegative", FillWith<&tm::tm_mon, -1>},
		OddTimeCase{"Day0", FillWith<&tm::tm_mday, 0>}, OddTimeCase{"Day32", FillWith<&tm::tm_mday, 32>},
		OddTimeCase{"YearBefore1900", FillWith<&tm::tm_year, -1>},
		OddTimeCase{"YearMin", FillWith<&tm::tm_year, INT_MIN>}, OddTimeCase{"Hour24", FillWith<&tm::tm_hour, 24>},
		OddTimeCase{"HourNegative", FillWith<&tm::tm_hour, -1>}, OddTimeCase{"Minute60", FillWith<&tm::tm_min, 60>},
		OddTimeCase{"Second61", FillWith<&tm::tm_sec, 61>}, OddTimeCase{"SecondMin", FillWith<&tm::tm_sec, INT_MIN>}),
	[](const testing::TestParamInfo<OddTimeCase> &param) { return std::string(param.param.label); });

TEST_F(AttackerLogTest, AppendsToWhatTheFileHolds)
{
	{
		std::ofstream earlier(LogFile(), std::ios::binary);
		earlier << "earlier line" << kLineEnd;
	}
	LogNewAttacker(Ip("192.0.2.7"));
	LogNewAttacker(Ip("198.51.100.7"));
	EXPECT_EQ(ReadBytes(LogFile()),
		"earlier line" + kLineEnd + "[03/07/24 09:05:02 PM] Blocked 192.0.2.7." + kLineEnd +
			"[03/07/24 09:05:02 PM] Blocked 198.51.100.7." + kLineEnd);
}

TEST_F(AttackerLogTest, FileIsClosedAfterEveryLine)
{
	LogNewAttacker(Ip("192.0.2.7"));
	ASSERT_TRUE(std::filesystem::remove(LogFile()));
	LogNewAttacker(Ip("198.51.100.7"));
	EXPECT_EQ(ReadBytes(LogFile()), "[03/07/24 09:05:02 PM] Blocked 198.51.100.7." + kLineEnd);
}

TEST_F(AttackerLogTest, WithoutItsFolderNothingIsCreatedOrPrinted)
{
	std::filesystem::remove_all(GameDir() / "addons" / "qln");
	ConsoleCapture console;
	LogNewAttacker(Ip("192.0.2.7"));
	EXPECT_FALSE(std::filesystem::exists(GameDir() / "addons" / "qln"));
	EXPECT_EQ(console.messages + console.warnings, "");
}

#if defined(_WIN32)
// Either separator may come from the engine: written entirely with forward slashes, the
// game directory is still the same folder.
TEST_F(AttackerLogTest, ForwardSlashesInGameDirBecomeBackslashes)
{
	std::string gameDir = GameDir().string();
	std::replace(gameDir.begin(), gameDir.end(), '\\', '/');
	m_Engine.gameDir = gameDir + '/';
	LogNewAttacker(Ip("192.0.2.7"));
	EXPECT_EQ(ReadBytes(LogFile()), "[03/07/24 09:05:02 PM] Blocked 192.0.2.7." + kLineEnd);
}
#else
// On Linux a backslash is part of a folder's name: the game directory "mo\d" is one
// folder, not mo/d.
TEST_F(AttackerLogTest, BackslashInGameDirIsPartOfItsName)
{
	const std::filesystem::path named = m_Dir.path / "mo\\d";
	std::filesystem::create_directories(named / "addons" / "qln");
	std::filesystem::create_directories(m_Dir.path / "mo" / "d" / "addons" / "qln");
	m_Engine.gameDir = named.string();
	LogNewAttacker(Ip("192.0.2.7"));
	EXPECT_EQ(ReadBytes(named / "addons" / "qln" / "log.txt"), "[03/07/24 09:05:02 PM] Blocked 192.0.2.7.\n");
	EXPECT_FALSE(std::filesystem::exists(m_Dir.path / "mo" / "d" / "addons" / "qln" / "log.txt"));
}
#endif

// "<game dir>/././." is the game directory itself, padded to length bytes.
std::string PaddedGameDir(std::string gameDir, size_t length)
{
	if ((length - gameDir.size()) % 2 != 0)
		gameDir += '/';
	while (gameDir.size() < length)
		gameDir += "/.";
	return gameDir;
}

struct GameDirCase
{
	const char *label;
	size_t length;     // of the padded game directory
	std::string tail;  // what the engine reports beyond it
	bool unterminated; // the engine cuts the directory to the buffer without a zero
	bool logged;
};

class AttackerLogGameDir : public AttackerLogTest, public testing::WithParamInterface<GameDirCase>
{
};

// A directory that fills the 256-byte buffer may have been cut, and the cut path names
// another folder (here the game directory itself, which holds addons/qln): no line.
TEST_P(AttackerLogGameDir, ThatFillsTheBufferIsTakenAsCutAndGetsNoLine)
{
	const GameDirCase &c = GetParam();
	m_Engine.gameDir = PaddedGameDir(GameDir().string(), c.length) + c.tail;
	m_Engine.unterminated = c.unterminated;
	LogNewAttacker(Ip("192.0.2.7"));
	EXPECT_EQ(ReadBytes(LogFile()), c.logged ? "[03/07/24 09:05:02 PM] Blocked 192.0.2.7." + kLineEnd : "");
}

INSTANTIATE_TEST_SUITE_P(Lengths, AttackerLogGameDir,
	testing::Values(GameDirCase{"Longest254", 254, "", false, true}, GameDirCase{"Exactly255", 255, "", false, false},
		GameDirCase{"CutByTheEngine", 255, "/ZZZZ", false, false},
		GameDirCase{"CutWithoutZero", 255, "/ZZZZ", true, false},
		GameDirCase{"UnterminatedShort", 254, "", true, true}),
	[](const testing::TestParamInfo<GameDirCase> &param) { return std::string(param.param.label); });

TEST_F(AttackerLogTest, WithoutEngineServerNothingIsWritten)
{
	g_pEngineServer = nullptr;
	LogNewAttacker(Ip("192.0.2.7"));
	EXPECT_FALSE(std::filesystem::exists(LogFile()));
}

// Something planted at the log's path, or at its folder, by whoever can write into the game
// folder.
struct PlantedCase
{
	const char *label;
	// Plants it at log; returns false where this system cannot make it. outside is a file
	// in a folder of its own beside the game directory, missing so far.
	std::function<bool(const std::filesystem::path &log, const std::filesystem::path &outside)> plant;
};

bool PlantLink(const std::filesystem::path &log, const std::filesystem::path &target)
{
	std::error_code error;
	std::filesystem::create_symlink(target, log, error);
	return !error;
}

void WriteServiceFile(const std::filesystem::path &file)
{
	std::ofstream(file, std::ios::binary) << "service file" << kLineEnd;
}

const PlantedCase kPlanted[] = {
	{"LinkToAFile",
		[](const std::filesystem::path &log, const std::filesystem::path &outside) {
			WriteServiceFile(outside);
			return PlantLink(log, outside);
		}},
	{"LinkToNothingYet",
		[](const std::filesystem::path &log, const std::filesystem::path &outside) { return PlantLink(log, outside); }},
	// Another name of a game file: the line would land in cfg/server.cfg, say.
	{"HardLinkToAFile",
		[](const std::filesystem::path &log, const std::filesystem::path &outside) {
			WriteServiceFile(outside);
			std::error_code error;
			std::filesystem::create_hard_link(outside, log, error);
			return !error;
		}},
	// The folder itself is a link to the outside file's folder, where log.txt would be made.
	{"LinkAtTheFolder",
		[](const std::filesystem::path &log, const std::filesystem::path &outside) {
			std::filesystem::remove(log.parent_path());
			std::error_code error;
			std::filesystem::create_directory_symlink(outside.parent_path(), log.parent_path(), error);
			return !error;
		}},
	{"Folder",
		[](const std::filesystem::path &log, const std::filesystem::path &) {
			return std::filesystem::create_directory(log);
		}},
#if !defined(_WIN32)
	// Without a reader, opening a FIFO for writing would wait for one.
	{"FifoWithoutReader",
		[](const std::filesystem::path &log, const std::filesystem::path &) { return mkfifo(log.c_str(), 0644) == 0; }},
	// With a reader the FIFO opens at once; it is still no regular file.
	{"FifoWithReader",
		[](const std::filesystem::path &log, const std::filesystem::path &) {
			if (mkfifo(log.c_str(), 0644) != 0)
				return false;
			static int s_Reader = -1;
			if (s_Reader >= 0)
				close(s_Reader);
			s_Reader = open(log.c_str(), O_RDONLY | O_NONBLOCK);
			return s_Reader >= 0;
		}},
	{"LinkToADevice",
		[](const std::filesystem::path &log, const std::filesystem::path &) { return PlantLink(log, "/dev/null"); }},
#endif
};

class AttackerLogPlanted : public AttackerLogTest, public testing::WithParamInterface<PlantedCase>
{
};

// The line is dropped silently; nothing outside the log's folder is created or written,
// and what was planted stays as it is.
TEST_P(AttackerLogPlanted, IsNotWrittenThrough)
{
	const std::filesystem::path outside = m_Dir.path / "elsewhere" / "log.txt";
	std::filesystem::create_directory(outside.parent_path());
	if (!GetParam().plant(LogFile(), outside))
		GTEST_SKIP() << "this system cannot plant " << GetParam().label;
	const std::string before = ReadBytes(outside);
	const std::filesystem::file_type planted = std::filesystem::symlink_status(LogFile()).type();
	ConsoleCapture console;
	LogNewAttacker(Ip("192.0.2.7"));
	EXPECT_EQ(ReadBytes(outside), before);
	EXPECT_EQ(std::filesystem::exists(outside), !before.empty());
	EXPECT_EQ(console.messages + console.warnings, "");
	EXPECT_EQ(std::filesystem::symlink_status(LogFile()).type(), planted);

	// Taken away again, the log is a file of its own with the next line.
	std::filesystem::remove_all(LogFile().parent_path());
	std::filesystem::create_directory(LogFile().parent_path());
	LogNewAttacker(Ip("198.51.100.7"));
	EXPECT_EQ(ReadBytes(LogFile()), "[03/07/24 09:05:02 PM] Blocked 198.51.100.7." + kLineEnd);
}

INSTANTIATE_TEST_SUITE_P(Things, AttackerLogPlanted, testing::ValuesIn(kPlanted),
	[](const testing::TestParamInfo<PlantedCase> &param) { return std::string(param.param.label); });

struct DropReasonCase
{
	const char *planted; // a label of kPlanted
	LogLineResult result;
};

// What LogNewAttacker says became of the line, for each thing planted at the log's path.
TEST_F(AttackerLogTest, SaysWhyALineWasDropped)
{
	const DropReasonCase cases[] = {
		{"LinkToAFile", LOG_LINE_LINK},
		{"LinkToNothingYet", LOG_LINE_LINK},
		{"HardLinkToAFile", LOG_LINE_OTHER_NAME},
		{"LinkAtTheFolder", LOG_LINE_LINK},
#if defined(_WIN32)
		{"Folder", LOG_LINE_NO_PERMISSION},
#else
		{"Folder", LOG_LINE_NOT_REGULAR},
		{"FifoWithoutReader", LOG_LINE_NOT_REGULAR},
		{"FifoWithReader", LOG_LINE_NOT_REGULAR},
		{"LinkToADevice", LOG_LINE_LINK},
#endif
	};
	for (const DropReasonCase &c : cases)
	{
		std::filesystem::remove_all(m_Dir.path);
		std::filesystem::create_directories(LogFile().parent_path());
		const std::filesystem::path outside = m_Dir.path / "elsewhere" / "log.txt";
		std::filesystem::create_directory(outside.parent_path());
		const PlantedCase *pPlanted = std::find_if(std::begin(kPlanted), std::end(kPlanted),
			[&](const PlantedCase &planted) { return std::string(planted.label) == c.planted; });
		ASSERT_NE(pPlanted, std::end(kPlanted)) << c.planted;
		if (!pPlanted->plant(LogFile(), outside))
			continue;
		EXPECT_EQ(LogNewAttacker(Ip("192.0.2.7")), c.result) << c.planted;
	}
	std::filesystem::remove_all(m_Dir.path);
	EXPECT_EQ(LogNewAttacker(Ip("192.0.2.7")), LOG_LINE_NO_FOLDER);
	std::filesystem::create_directories(LogFile().parent_path());
	EXPECT_EQ(LogNewAttacker(Ip("192.0.2.7")), LOG_LINE_WRITTEN);
	g_pEngineServer = nullptr;
	EXPECT_EQ(LogNewAttacker(Ip("192.0.2.7")), LOG_LINE_NO_GAME_DIR);
}

// Above the log's folder, links are followed as usual: here the game directory is reached
// through one, and its addons is one to a folder elsewhere.
TEST_F(AttackerLogTest, LinksAboveTheFolderAreFollowed)
{
	const std::filesystem::path shared = m_Dir.path / "shared";
	std::filesystem::create_directories(m_Dir.path / "real" / "mod");
	std::filesystem::create_directories(shared / "qln");
	std::error_code error;
	std::filesystem::create_directory_symlink(m_Dir.path / "real" / "mod", m_Dir.path / "linked", error);
	if (!error)
		std::filesystem::create_directory_symlink(shared, m_Dir.path / "real" / "mod" / "addons", error);
	if (error)
		GTEST_SKIP() << "this system cannot make a link to a folder";
	m_Engine.gameDir = (m_Dir.path / "linked").string();
	LogNewAttacker(Ip("192.0.2.7"));
	EXPECT_EQ(ReadBytes(shared / "qln" / "log.txt"), "[03/07/24 09:05:02 PM] Blocked 192.0.2.7." + kLineEnd);
}

// A log past 4 GiB (sparse: no disk is used) takes its next line at its end.
TEST_F(AttackerLogTest, AppendsPastFourGibibytes)
{
	const std::uintmax_t large = (std::uintmax_t{1} << 32) + 10;
	std::ofstream(LogFile(), std::ios::binary).close();
	std::filesystem::resize_file(LogFile(), large);
	LogNewAttacker(Ip("192.0.2.7"));
	const std::string line = "[03/07/24 09:05:02 PM] Blocked 192.0.2.7." + kLineEnd;
	ASSERT_EQ(std::filesystem::file_size(LogFile()), large + line.size());
	std::ifstream in(LogFile(), std::ios::binary);
	in.seekg(static_cast<std::streamoff>(large));
	std::string tail(line.size(), '\0');
	in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
	EXPECT_EQ(tail, line);
}

#if !defined(_WIN32)
// The process may grow files only to limit bytes while the object lives (ulimit -f). The
// signal it raises for a write past the limit keeps its default action: it stops the
// process, as it would stop the server.
class FileSizeLimit
{
public:
	explicit FileSizeLimit(rlim_t limit)
	{
		getrlimit(RLIMIT_FSIZE, &m_Old);
		struct rlimit lowered = m_Old;
		lowered.rlim_cur = limit;
		setrlimit(RLIMIT_FSIZE, &lowered);
	}
	~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_Old); }
	FileSizeLimit(const FileSizeLimit &) = delete;
	FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
	struct rlimit m_Old;
};

TEST_F(AttackerLogTest, UnderAFileSizeLimitALineIsWrittenOnlyWhenItFitsWhole)
{
	const std::string first = "[03/07/24 09:05:02 PM] Blocked 192.0.2.7.\n";
	const std::string second = "[03/07/24 09:05:02 PM] Blocked 198.51.100.7.\n";
	LogNewAttacker(Ip("192.0.2.7"));
	ASSERT_EQ(ReadBytes(LogFile()), first);
	const struct
	{
		size_t room; // bytes the limit leaves beyond the first line
		std::string log;
	} cases[] = {{0, first}, {18, first}, {second.size() - 1, first}, {second.size(), first + second}};
	for (const auto &c : cases)
	{
		std::ofstream(LogFile(), std::ios::binary) << first;
		LogLineResult result = LOG_LINE_WRITTEN;
		{
			FileSizeLimit limit(first.size() + c.room);
			result = LogNewAttacker(Ip("198.51.100.7"));
		}
		EXPECT_EQ(ReadBytes(LogFile()), c.log) << "room for " << c.room << " bytes";
		EXPECT_EQ(result, c.log == first ? LOG_LINE_FILE_SIZE_LIMIT : LOG_LINE_WRITTEN) << "room for " << c.room;
	}
}

// The largest length this file system gives a file. Writing up to it is cut short there,
// as on a full disk, and raises no signal.
off64_t LargestFileLength(const std::filesystem::path &file)
{
	off64_t fits = 0;
	off64_t tooLarge = std::numeric_limits<off64_t>::max();
	while (tooLarge - fits > 1)
	{
		const off64_t length = fits + (tooLarge - fits) / 2;
		(truncate64(file.c_str(), length) == 0 ? fits : tooLarge) = length;
	}
	return fits;
}

// Also tells a 64-bit cut-back from a 32-bit one, far past 4 GiB.
TEST_F(AttackerLogTest, LineCutShortIsTakenOffSoEveryLineStaysWhole)
{
	struct rlimit limit;
	getrlimit(RLIMIT_FSIZE, &limit);
	if (limit.rlim_cur != RLIM_INFINITY)
		GTEST_SKIP() << "a file-size limit is set: a file cannot grow to the file system's largest length";
	std::ofstream(LogFile(), std::ios::binary).close();
	// Room for 18 more bytes: "[03/07/24 09:05:02" and no more.
	const off64_t length = LargestFileLength(LogFile()) - 18;
	ASSERT_EQ(truncate64(LogFile().c_str(), length), 0);
	EXPECT_EQ(LogNewAttacker(Ip("198.51.100.7")), LOG_LINE_CUT_SHORT);
	struct stat64 info;
	ASSERT_EQ(stat64(LogFile().c_str(), &info), 0);
	EXPECT_EQ(info.st_size, length);
}
#endif
} // namespace
