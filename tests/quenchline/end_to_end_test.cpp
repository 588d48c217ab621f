#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "loaded_plugin.h"
#include "local_time_playback.h"
#include "temp_dir.h"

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
} // namespace
