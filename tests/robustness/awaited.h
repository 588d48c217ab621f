// Waiting for datagrams that a flood has sent but the testbed may not have received yet.
#pragma once

#include <string>

#include "testbed_session.h"

// Repeats command, with a short wait before each repetition, until its output holds
// wanted or a few seconds have passed; returns the last output.
inline std::string Awaited(TestbedSession &testbed, const std::string &command, const std::string &wanted)
{
	std::string text = testbed.Run(command);
	for (int attempt = 0; attempt < 200 && text.find(wanted) == std::string::npos; ++attempt)
		text = testbed.Run("wait 25\n" + command);
	return text;
}
