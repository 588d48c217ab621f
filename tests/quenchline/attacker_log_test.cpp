#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "attacker_log.h"
#include "console_capture.h"
#include "fake_engine_server.h"
#include "local_time_playback.h"
#include "sender_address.h"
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
	EXPECT_EQ(ReadBytes(LogFile()), "earlier line" + kLineEnd + "[03/07/24 09:05:02 PM] Blocked 192.0.2.7." + kLineEnd +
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

TEST_F(AttackerLogTest, GameDirWithoutTerminatingZeroIsCutAt255Bytes)
{
	// "<game dir>/./././." is the game directory itself; a 256th byte kept would make the
	// last part ".Z", a folder that does not exist.
	std::string gameDir = GameDir().string();
	if ((255 - gameDir.size()) % 2 != 0)
		gameDir += '/';
	while (gameDir.size() < 255)
		gameDir += "/.";
	ASSERT_EQ(gameDir.size(), 255u);
	m_Engine.gameDir = gameDir + "ZZZZ";
	m_Engine.unterminated = true;

	LogNewAttacker(Ip("192.0.2.7"));
	EXPECT_EQ(ReadBytes(LogFile()), "[03/07/24 09:05:02 PM] Blocked 192.0.2.7." + kLineEnd);
}

TEST_F(AttackerLogTest, WithoutEngineServerNothingIsWritten)
{
	g_pEngineServer = nullptr;
	LogNewAttacker(Ip("192.0.2.7"));
	EXPECT_FALSE(std::filesystem::exists(LogFile()));
}
} // namespace
