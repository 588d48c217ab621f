/*
 * Converts dotted addresses to network-order numbers with Ip and expects inet_ntoa to return the
 * same text.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform_sockets.h"
#include "sender_record.h"

namespace
{
TEST(PlatformSockets, InetNtoaGivesDottedTextOfNetworkOrderBytes)
{
	for (const char *dotted : {"192.0.2.7", "0.0.0.0", "255.255.255.255", "10.0.0.1"})
	{
		struct in_addr address;
		address.s_addr = Ip(dotted);
		EXPECT_STREQ(inet_ntoa(address), dotted);
	}
}
} // namespace
