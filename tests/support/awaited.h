// Waiting for datagrams that a flood has sent but the testbed may not have received yet:
// they may still be on their way through the system's queues for a moment.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "testbed_session.h"

// Repeats command, with a short wait before each repetition, until its output holds
// wanted; after a few seconds without it, fails the test. Returns the last output.
inline std::string Awaited(TestbedSession &testbed, const std::string &command, const std::string &wanted)
{
	std::string text = testbed.Run(command);
	for (int attempt = 0; attempt < 200 && text.find(wanted) == std::string::npos; ++attempt)
		text = testbed.Run("wait 25\n" + command);
	if (text.find(wanted) == std::string::npos)
		ADD_FAILURE() << command << " never printed " << wanted << "; last:\n" << text;
	return text;
}
