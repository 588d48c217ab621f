// The counter as plugin load leaves it: the hook installed over the scripted base
// receive function, an empty list and a recording host. Each test leaves the slot and
// the list as it found them.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "attacker_list.h"
#include "console_items.h"
#include "count_receive.h"
#include "mirewatch_mm.h"
#include "mirewatch_texts.h"
#include "recording_host.h"
#include "scripted_receive.h"
#include "tier0_receive.h"

class CounterTest : public testing::Test
{
protected:
	void SetUp() override
	{
		g_pHostApi = &host;
		GiveBackReceiveSlot(scripted_receive::Base);
		scripted_receive::Play({});
		InstallHook();
		host.trace.clear();
	}

	void TearDown() override
	{
		RemoveHook();
		ClearAttackers();
		GiveBackReceiveSlot(g_pfnTier0Receive);
		g_pHostApi = nullptr;
	}

	// g_AttackerList as "a.b.c.d packets" rows, in first-seen order.
	static std::vector<std::string> ListedAttackers()
	{
		std::vector<std::string> rows;
		for (size_t i = 0; i < g_AttackerList.Count(); ++i)
		{
			const AttackerRecord &r = g_AttackerList.Get(i);
			rows.push_back(std::to_string(r.Octet(1)) + "." + std::to_string(r.Octet(2)) + "." +
				std::to_string(r.Octet(3)) + "." + std::to_string(r.Octet(4)) + " " + std::to_string(r.packets));
		}
		return rows;
	}

	RecordingHost host;
};
