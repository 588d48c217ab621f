// quenchline's filter with the engine's allocator refusing storage at chosen moments, and
// logging on. The outcome of one receive call cannot be foretold exactly (a refusal only
// matters once the registry's storage is full), so it is checked against what is possible:
// the senders recorded by a call are the first of its new senders in first-seen order and
// none after one that was refused; each counts its datagrams from its first; every other
// record counts on; the total counts every datagram; and exactly the newly recorded
// senders get a log line, in that order.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "allocator_substitute.h"
#include "choices.h"
#include "console_items.h"
#include "fake_engine_server.h"
#include "filter_receive.h"
#include "gtest_checks.h"
#include "local_time_playback.h"
#include "model_fuzzer.h"
#include "offender_registry.h"
#include "scripted_receive.h"
#include "sender_pool.h"
#include "server_plugin.h"
#include "temp_dir.h"

namespace
{
void Require(bool condition, const std::string &what)
{
	if (!condition)
	{
		std::fprintf(stderr, "failing allocator: %s\n", what.c_str());
		std::abort();
	}
}

struct Record
{
	unsigned int ip;
	int occurrences;
};

std::vector<Record> Registry()
{
	std::vector<Record> records;
	for (int i = 0; i < g_OffenderRegistry.Count(); ++i)
		records.push_back({g_OffenderRegistry.At(i).ip, g_OffenderRegistry.At(i).occurrences});
	return records;
}

class Harness
{
public:
	Harness()
	{
		std::filesystem::create_directories(LogFile().parent_path());
		m_Engine.gameDir = m_GameDir.path.string();
		g_pEngineServer = &m_Engine;
		// The filter as a load puts it over the engine's receive.
		GiveBackReceiveSlot(ReceiveScript::Receive);
		Require(g_FilterLink.Enable() == RECEIVE_CHAIN_OK, "the filter takes the slot");
		qln_log.SetValue("1");
	}

	std::filesystem::path LogFile() const { return m_GameDir.path / "addons" / "qln" / "log.txt"; }

	void Run(Choices &choices)
	{
		g_OffenderRegistry.Clear();
		std::filesystem::remove(LogFile());
		SenderPool pool(choices, choices.OneIn(3));
		AllocatorSubstitute allocator;
		for (int step = 0; step < 200 && !choices.Exhausted(); ++step)
		{
			const uint32_t kind = choices.Below(10);
			if (kind == 0)
				allocator.failing = !allocator.failing;
			else if (kind == 1)
				g_OffenderRegistry.Clear();
			else
				Receive(choices, pool, allocator.failing);
		}
		allocator.failing = false;
	}

private:
	void Receive(Choices &choices, SenderPool &pool, bool failing)
	{
		const int empties = choices.OneIn(8) ? choices.Between(100, 2500) : choices.Between(1, 12);
		std::vector<Datagram> script;
		std::vector<unsigned int> senders;
		for (int i = 0; i < empties; ++i)
		{
			const SenderAddress &sender = choices.OneIn(2) ? pool.Walk() : pool.Draw(choices);
			script.push_back({0, pool.Dotted(sender)});
			senders.push_back(sender.Value());
		}
		script.push_back({-1});

		const std::vector<Record> before = Registry();
		const int totalBefore = g_OffenderRegistry.BlockedPackets();
		const std::string logBefore = ReadBytes(LogFile());
		ReceiveScript::Play(script);
		ReceiveCall call;
		Require(call.Through(FilterReceive) == -1, "the call ends at nothing waiting");
		const std::vector<Record> after = Registry();

		Require(
			after.size() >= before.size() && after.size() <= MAX_BLOCKED_IPS, "records are only added, up to the cap");
		Require(g_OffenderRegistry.BlockedPackets() ==
				static_cast<int>(static_cast<unsigned int>(totalBefore) + senders.size()),
			"the total counts every datagram");
		if (!failing)
			Require(
				after.size() == MAX_BLOCKED_IPS || after.size() == before.size() + NewSenders(before, senders).size(),
				"with storage every new sender is recorded until the cap");

		// What the call could have done, given how many new senders it recorded.
		std::map<unsigned int, size_t> positions;
		for (size_t i = 0; i < before.size(); ++i)
			positions[before[i].ip] = i;
		const std::vector<unsigned int> fresh = NewSenders(before, senders);
		const size_t added = after.size() - before.size();
		Require(added <= fresh.size(), "no more records than new senders");
		std::vector<Record> expected = before;
		std::string lines;
		for (size_t i = 0; i < added; ++i)
		{
			positions[fresh[i]] = expected.size();
			expected.push_back({fresh[i], 0});
			lines += "[03/07/24 09:05:02 PM] Blocked " + Dotted(fresh[i]) + "." + kLineEnd;
		}
		for (const unsigned int ip : senders)
		{
			const auto found = positions.find(ip);
			if (found != positions.end())
				++expected[found->second].occurrences;
		}
		for (size_t i = 0; i < expected.size(); ++i)
		{
			Require(after[i].ip == expected[i].ip && after[i].occurrences == expected[i].occurrences,
				"record " + std::to_string(i) + " is " + Dotted(after[i].ip) + " x" +
					std::to_string(after[i].occurrences) + ", expected " + Dotted(expected[i].ip) + " x" +
					std::to_string(expected[i].occurrences));
			Require(g_OffenderRegistry.Find(after[i].ip) == static_cast<int>(i), "every record is found where it is");
		}
		for (size_t i = added; i < fresh.size(); ++i)
			Require(g_OffenderRegistry.Find(fresh[i]) == -1, "a sender not recorded is not found");
		Require(ReadBytes(LogFile()) == logBefore + lines, "exactly the recorded senders get a line, in order");
	}

	// The senders of the call without a record before it, in first-seen order.
	static std::vector<unsigned int> NewSenders(
		const std::vector<Record> &before, const std::vector<unsigned int> &senders)
	{
		std::set<unsigned int> known;
		for (const Record &record : before)
			known.insert(record.ip);
		std::vector<unsigned int> fresh;
		for (const unsigned int ip : senders)
		{
			if (known.insert(ip).second)
				fresh.push_back(ip);
		}
		return fresh;
	}

	TempDir m_GameDir;
	FakeEngineServer m_Engine;
	LocalTimePlayback m_Time;
};
} // namespace

FUZZ_GTEST_FAILURES_CRASH()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t size)
{
	return RunHarnessInput<Harness>(pData, size);
}
