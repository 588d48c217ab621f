#include <gtest/gtest.h>

#include "raw_slot.h"
#include "receive_slot.h"
#include "server_plugin.h"

namespace
{
// The game-event half of the plugin object, as an engine would call it: it subscribes to
// nothing, so an event that arrives all the same changes nothing.
TEST(ServerPluginObject, GameEventSlotAfterTheDestructorDoesNothing)
{
	const ReceiveHook pfnBefore = ReadReceiveSlot();
	g_ServerPlugin.SetCommandClient(5);
	raw_slot::Call<void>(static_cast<IGameEventListener *>(&g_ServerPlugin), raw_slot::VtableIndex(1, 0),
		reinterpret_cast<KeyValues *>(0x5678));
	EXPECT_EQ(g_ServerPlugin.GetCommandClient(), 5);
	EXPECT_EQ(ReadReceiveSlot(), pfnBefore);
	g_ServerPlugin.SetCommandClient(0);
}

TEST(ServerPluginObject, CommandClientGetterIsSlot18OfTheEngineInterface)
{
	g_ServerPlugin.SetCommandClient(-3);
	EXPECT_EQ(raw_slot::Call<int>(static_cast<IServerPluginCallbacks *>(&g_ServerPlugin), 18), -3);
	g_ServerPlugin.SetCommandClient(0);
}
} // namespace
