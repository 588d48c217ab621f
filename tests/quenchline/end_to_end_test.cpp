// The loaded plugin end to end: an empty datagram swallowed, logged, recorded and listed,
// and what the engine or the system should not give it: receive results at the ends of
// int's range, sender records whose length is too short, a log file that cannot be
// written, and the longest game directory the engine reports. It never crashes and never
// loses count.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "loaded_plugin.h"
#include "local_time_playback.h"
#include "operator_texts.h"
#include "temp_dir.h"
#include "without_write_override.h"

namespace
{
using EndToEnd = LoadedPlugin;

// An empty datagram from 198.51.100.7 on a server with qln_enable 1 and qln_log 1.
TEST_F(EndToEnd, EmptyDatagramIsSwallowedLoggedRecordedAndListed)
{
	TempDir gameDir;
	std::filesystem::create_directories(gameDir.path / "addons" / "qln");
	EngineFactories::engineServer.gameDir = gameDir.path.string();
	LocalTimePlayback time;
	ASSERT_TRUE(Load());
	Set("qln_log", "1");

	EXPECT_EQ(ReceiveThroughSlot({{0, "198.51.100.7", 40000}, {-1}}), -1);

	EXPECT_EQ(ReadBytes(gameDir.path / "addons" / "qln" / "log.txt"),
		"[03/07/24 09:05:02 PM] Blocked 198.51.100.7." + kLineEnd);
	SetCommandClient(-1);
	EXPECT_EQ(Run("qln_status"), QlnStatusText(true, "198.51.100.7      1        \n", 1));
}

const std::string A = "192.0.2.1";
const std::string B = "198.51.100.2";
const std::string kLineForB = "[03/07/24 09:05:02 PM] Blocked 198.51.100.2." + kLineEnd;

// Loaded with a game directory whose log folder is there, the server console as the
// command client, and the clock at a known local time.
class QuenchlineBadInput : public LoadedPlugin
{
protected:
	void SetUp() override
	{
		LoadedPlugin::SetUp();
		EngineFactories::engineServer.gameDir = m_GameDir.path.string();
		std::filesystem::create_directories(LogFolder());
		ASSERT_TRUE(Load());
		SetCommandClient(-1);
	}

	std::filesystem::path LogFolder() const
	{
		return std::filesystem::path(EngineFactories::engineServer.gameDir) / "addons" / "qln";
	}
	std::filesystem::path LogFile() const { return LogFolder() / "log.txt"; }

	TempDir m_GameDir;
	LocalTimePlayback m_Time;
};

// Whatever the saved function reports other than 0, after any number of empty datagrams,
// goes back to the engine as it is; the empty ones before it are counted.
class QuenchlineReceiveResult : public QuenchlineBadInput, public testing::WithParamInterface<std::tuple<int, int>>
{
};

TEST_P(QuenchlineReceiveResult, EndsTheCallUnchangedAfterCountingTheEmptyOnes)
{
	const auto [empties, result] = GetParam();
	std::vector<Datagram> script(static_cast<size_t>(empties), Datagram{0, A});
	script.push_back({result, B});
	EXPECT_EQ(ReceiveThroughSlot(script), result);
	EXPECT_EQ(ReceiveScript::Calls().size(), static_cast<size_t>(empties) + 1);
	EXPECT_EQ(Run("qln_status"), QlnStatusText(true, empties > 0 ? QlnStatusRow(A, empties) : "", empties));
}

INSTANTIATE_TEST_SUITE_P(Results, QuenchlineReceiveResult,
	testing::Combine(testing::Values(0, 2), testing::Values(-1, -2, INT_MIN, INT_MAX)));

// The sender is the four bytes at offsets 4 to 7 of its record, whatever length the saved
// function reports for the record; that length reaches the engine untouched.
class QuenchlineShortAddressLength : public QuenchlineBadInput, public testing::WithParamInterface<int>
{
};

TEST_P(QuenchlineShortAddressLength, SenderIsStillItsAddressBytes)
{
	ReceiveScript::Play({{0, A}, {0, A}, {0, B}, {-1}});
	ReceiveScript::ReportLength(GetParam());
	ReceiveCall call;
	EXPECT_EQ(call.Through(g_pVCR->Hook_recvfrom), -1);
	EXPECT_EQ(call.fromlen, GetParam());
	EXPECT_EQ(Run("qln_status"), QlnStatusText(true, QlnStatusRow(A, 2) + QlnStatusRow(B, 1), 3));
}

INSTANTIATE_TEST_SUITE_P(Lengths, QuenchlineShortAddressLength, testing::Values(7, 4, 2, 0, -1));

struct LogFailureCase
{
	const char *label;
	void (*spoil)(const std::filesystem::path &logFile); // what becomes of the log's place
	void (*mend)(const std::filesystem::path &logFile);
	const char *reason; // as the warning gives it
};

#if defined(_WIN32)
// Windows refuses to open a folder for writing as it refuses a file without permission.
const char *const kFolderInPlaceOfFileReason = "the server has no permission to write addons/qln/log.txt";
#else
const char *const kFolderInPlaceOfFileReason = "addons/qln/log.txt is not a regular file";
#endif

const LogFailureCase kLogFailures[] = {
	{"FolderMissing", [](const std::filesystem::path &file) { std::filesystem::remove_all(file.parent_path()); },
		[](const std::filesystem::path &file) { std::filesystem::create_directories(file.parent_path()); },
		"the folder addons/qln does not exist under the game directory"},
	{"FileReadOnly",
		[](const std::filesystem::path &file) {
			std::ofstream(file, std::ios::binary) << "earlier" << kLineEnd;
			std::filesystem::permissions(file,
				std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
					std::filesystem::perms::others_write,
				std::filesystem::perm_options::remove);
		},
		[](const std::filesystem::path &file) {
			std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
		},
		"the server has no permission to write addons/qln/log.txt"},
	{"FolderInPlaceOfFile", [](const std::filesystem::path &file) { std::filesystem::create_directories(file); },
		[](const std::filesystem::path &file) { std::filesystem::remove(file); }, kFolderInPlaceOfFileReason},
#if !defined(_WIN32)
	{"LinkAtTheFolder",
		[](const std::filesystem::path &file) {
			std::filesystem::rename(file.parent_path(), file.parent_path().parent_path() / "elsewhere");
			std::filesystem::create_directory_symlink("elsewhere", file.parent_path());
		},
		[](const std::filesystem::path &file) {
			std::filesystem::remove(file.parent_path());
			std::filesystem::rename(file.parent_path().parent_path() / "elsewhere", file.parent_path());
		},
		"addons/qln or its log.txt is a link"},
#endif
};

class QuenchlineUnwritableLog : public QuenchlineBadInput, public testing::WithParamInterface<LogFailureCase>
{
};

// The line is lost with one warning that says why; the sender is recorded all the same, and
// once the log's place is usable again the next new sender gets its line.
TEST_P(QuenchlineUnwritableLog, LosesTheLineWithItsReasonAndRecordsTheSender)
{
	Set("qln_log", "1");
	GetParam().spoil(LogFile());
	const std::string before = std::filesystem::is_regular_file(LogFile()) ? ReadBytes(LogFile()) : "";
	m_Console.Clear();
	{
		WithoutWriteOverride unprivileged;
		// Wine run as root opens a read-only file for writing all the same.
		if (FILE *pFile = std::fopen(LogFile().string().c_str(), "ab"))
		{
			std::fclose(pFile);
			GTEST_SKIP() << "this system lets the test write " << LogFile();
		}
		EXPECT_EQ(ReceiveThroughSlot({{0, A}, {-1}}), -1);
	}
	EXPECT_EQ(m_Console.messages, "");
	EXPECT_EQ(m_Console.warnings, DroppedLineWarning(GetParam().reason));
	EXPECT_EQ(std::filesystem::is_regular_file(LogFile()) ? ReadBytes(LogFile()) : "", before);

	GetParam().mend(LogFile());
	EXPECT_EQ(ReceiveThroughSlot({{0, A}, {0, B}, {-1}}), -1);
	EXPECT_EQ(ReadBytes(LogFile()), before + kLineForB);
	EXPECT_EQ(Run("qln_status"), QlnStatusText(true, QlnStatusRow(A, 2) + QlnStatusRow(B, 1), 3));
}

INSTANTIATE_TEST_SUITE_P(Failures, QuenchlineUnwritableLog, testing::ValuesIn(kLogFailures),
	[](const testing::TestParamInfo<LogFailureCase> &param) { return std::string(param.param.label); });

// A registry's lifetime runs from one clear to the next (plugin load, qln_reset): within it
// only the first dropped line is told, whatever was written between.
TEST_F(QuenchlineBadInput, OnlyTheFirstLineDroppedInARegistryLifetimeIsTold)
{
	const std::string told = DroppedLineWarning("the folder addons/qln does not exist under the game directory");
	Set("qln_log", "1");
	std::filesystem::remove_all(LogFolder());
	m_Console.Clear();
	EXPECT_EQ(ReceiveThroughSlot({{0, A}, {0, B}, {-1}}), -1);
	EXPECT_EQ(m_Console.warnings, told);

	std::filesystem::create_directories(LogFolder());
	EXPECT_EQ(ReceiveThroughSlot({{0, "203.0.113.1"}, {-1}}), -1);
	std::filesystem::remove_all(LogFolder());
	EXPECT_EQ(ReceiveThroughSlot({{0, "203.0.113.2"}, {-1}}), -1);
	EXPECT_EQ(m_Console.warnings, told);

	EXPECT_EQ(Run("qln_reset"), "");
	EXPECT_EQ(ReceiveThroughSlot({{0, A}, {0, B}, {-1}}), -1);
	EXPECT_EQ(m_Console.warnings, told);

	Unload();
	ASSERT_TRUE(Load());
	m_Console.Clear();
	EXPECT_EQ(ReceiveThroughSlot({{0, A}, {-1}}), -1);
	EXPECT_EQ(m_Console.warnings, told);
}

// 255 characters fill the engine's 256-byte buffer with the terminating zero, which is
// what a longer directory cut to fit looks like too: only 254 and shorter get a line.
TEST_F(QuenchlineBadInput, LongestGameDirectoryThatGetsALineIs254Characters)
{
	for (const size_t length : {254u, 255u})
	{
		std::string gameDir = m_GameDir.path.string();
		while (gameDir.size() < length)
		{
			const size_t room = length - gameDir.size();
			if (room > 1)
				gameDir += static_cast<char>(std::filesystem::path::preferred_separator);
			gameDir += std::string(std::min<size_t>(100, room > 1 ? room - 1 : 1), 'd');
		}
		ASSERT_EQ(gameDir.size(), length);
		EngineFactories::engineServer.gameDir = gameDir;
		EngineFactories::engineServer.gameDirSizes.clear();
		std::filesystem::create_directories(LogFolder());
		Set("qln_log", "1");
		Run("qln_reset");

		EXPECT_EQ(ReceiveThroughSlot({{0, B}, {-1}}), -1);
		EXPECT_EQ(ReadBytes(LogFile()), length == 254 ? kLineForB : "") << length;
		EXPECT_EQ(EngineFactories::engineServer.gameDirSizes, std::vector<int>{256});
	}
}
} // namespace
