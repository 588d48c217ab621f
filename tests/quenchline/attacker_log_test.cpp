#include <filesystem>
#include <fstream>
#include <functional>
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
		LineCase{2099, 12, 31, 23, 59, 59, "0.0.0.0", "[12/31/99 11:59:59 PM] Blocked 0.0.0.0."}));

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

TEST_F(AttackerLogTest, EitherSeparatorInGameDirBecomesThePlatformOne)
{
	// Written entirely with the separator this platform does not use.
	const char foreign = std::filesystem::path::preferred_separator == '/' ? '\\' : '/';
	std::string gameDir = GameDir().string();
	for (char &c : gameDir)
	{
		if (c == '/' || c == '\\')
			c = foreign;
	}
	m_Engine.gameDir = gameDir + foreign;
	LogNewAttacker(Ip("192.0.2.7"));
	EXPECT_EQ(ReadBytes(LogFile()), "[03/07/24 09:05:02 PM] Blocked 192.0.2.7." + kLineEnd);
}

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

// Something planted at the log's path by whoever can write into the game folder.
struct PlantedCase
{
	const char *label;
	// Plants it at log; returns false where this system cannot make it.
	std::function<bool(const std::filesystem::path &log, const std::filesystem::path &outside)> plant;
};

bool PlantLink(const std::filesystem::path &log, const std::filesystem::path &target)
{
	std::error_code error;
	std::filesystem::create_symlink(target, log, error);
	return !error;
}

const PlantedCase kPlanted[] = {
	{"LinkToAFile",
		[](const std::filesystem::path &log, const std::filesystem::path &outside) {
			std::ofstream(outside, std::ios::binary) << "service file" << kLineEnd;
			return PlantLink(log, outside);
		}},
	{"LinkToNothingYet",
		[](const std::filesystem::path &log, const std::filesystem::path &outside) { return PlantLink(log, outside); }},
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

// The line is dropped silently; nothing outside the log's folder is created or written.
TEST_P(AttackerLogPlanted, IsNotWrittenThrough)
{
	const std::filesystem::path outside = m_Dir.path / "outside.txt";
	if (!GetParam().plant(LogFile(), outside))
		GTEST_SKIP() << "this system cannot plant " << GetParam().label;
	const std::string before = ReadBytes(outside);
	ConsoleCapture console;
	LogNewAttacker(Ip("192.0.2.7"));
	EXPECT_EQ(ReadBytes(outside), before);
	EXPECT_EQ(std::filesystem::exists(outside), !before.empty());
	EXPECT_EQ(console.messages + console.warnings, "");
	EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(LogFile())));

	// Taken away again, the log is a file of its own with the next line.
	std::filesystem::remove_all(LogFile());
	LogNewAttacker(Ip("198.51.100.7"));
	EXPECT_EQ(ReadBytes(LogFile()), "[03/07/24 09:05:02 PM] Blocked 198.51.100.7." + kLineEnd);
}

INSTANTIATE_TEST_SUITE_P(Things, AttackerLogPlanted, testing::ValuesIn(kPlanted),
	[](const testing::TestParamInfo<PlantedCase> &param) { return std::string(param.param.label); });

#if !defined(_WIN32)
// The file may grow only to limit bytes while the object lives, as on a full disk: a write
// past it is cut short, and the process is not killed for it.
class FileSizeLimit
{
public:
	explicit FileSizeLimit(rlim_t limit) : m_pfnOldHandler(signal(SIGXFSZ, SIG_IGN))
	{
		getrlimit(RLIMIT_FSIZE, &m_Old);
		struct rlimit lowered = m_Old;
		lowered.rlim_cur = limit;
		setrlimit(RLIMIT_FSIZE, &lowered);
	}
	~FileSizeLimit()
	{
		setrlimit(RLIMIT_FSIZE, &m_Old);
		signal(SIGXFSZ, m_pfnOldHandler);
	}
	FileSizeLimit(const FileSizeLimit &) = delete;
	FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
	struct rlimit m_Old;
	void (*m_pfnOldHandler)(int);
};

TEST_F(AttackerLogTest, LineCutShortIsTakenOffSoEveryLineStaysWhole)
{
	const std::string first = "[03/07/24 09:05:02 PM] Blocked 192.0.2.7." + kLineEnd;
	LogNewAttacker(Ip("192.0.2.7"));
	ASSERT_EQ(ReadBytes(LogFile()), first);
	{
		// Room for 18 more bytes: "[03/07/24 09:05:02" and no more.
		FileSizeLimit full(first.size() + 18);
		LogNewAttacker(Ip("198.51.100.7"));
		EXPECT_EQ(ReadBytes(LogFile()), first);
	}
	LogNewAttacker(Ip("203.0.113.9"));
	EXPECT_EQ(ReadBytes(LogFile()), first + "[03/07/24 09:05:02 PM] Blocked 203.0.113.9." + kLineEnd);
}
#endif
} // namespace
