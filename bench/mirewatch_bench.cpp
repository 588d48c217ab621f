// mirewatch_mm's own cost per counted datagram, its heap per recorded sender, and the
// longest single receive while its list grows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "attacker_list.h"
#include "attacker_list_access.h"
#include "count_receive.h"
#include "heap_statistics.h"
#include "support/link_over.h"
#include "support/loopback.h"
#include "support/substitute_receive.h"
#include "top_senders.h"

using namespace bench_support;

namespace
{
int CallCounter()
{
	char buffer[64];
	unsigned char address[16] = {};
	int length = sizeof(address);
	return CountReceive(0, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr *>(address), &length);
}

// The counter over the scripted receive; the list empty.
void InstallCounter()
{
	PutLinkOver(g_HookLink, ScriptedReceive);
	ClearAttackers();
}

// Records `count` senders, then plays `visits`, one empty datagram per call.
void Prepare(std::uint32_t count, std::vector<std::uint32_t> visits)
{
	InstallCounter();
	UseScript(AllSenders(count), 1 << 30);
	for (std::uint32_t i = 0; i < count; ++i)
		CallCounter();
	g_AttackerList.Count(); // counts what still waits, so that the timed calls add no sender
	UseScript(std::move(visits), 1 << 30);
}

void BM_MirewatchKnownSendersRandom(benchmark::State &state)
{
	const auto count = static_cast<std::uint32_t>(state.range(0));
	Prepare(count, RandomVisits(count, 1 << 22));
	const size_t allocationsBefore = HeapAllocations();
	for (auto _ : state)
		benchmark::DoNotOptimize(CallCounter());
	state.counters["datagrams_per_iteration"] = 1;
	state.counters["allocations"] = static_cast<double>(HeapAllocations() - allocationsBefore);
	ClearAttackers();
}
BENCHMARK(BM_MirewatchKnownSendersRandom)->Arg(1)->Arg(1000)->Arg(100000)->Arg(1000000);

// Known senders in random order as above, but each datagram really received on loopback
// first (RealReceiveScriptedSender): the row to set beside the receive alone.
void BM_MirewatchKnownSendersRealReceive(benchmark::State &state)
{
	const auto count = static_cast<std::uint32_t>(state.range(0));
	Prepare(count, RandomVisits(count, 1 << 22));
	PutLinkOver(g_HookLink, RealReceiveScriptedSender);
	TimeWaitingEmptyReceives(state, CountReceive);
	ClearAttackers();
}
BENCHMARK(BM_MirewatchKnownSendersRealReceive)->Arg(1)->Arg(100000)->Arg(1000000);

// The same real receives with the script's senders and no module: what the row above adds to.
void BM_RealReceiveAlone(benchmark::State &state)
{
	UseScript(AllSenders(1), 1 << 30);
	TimeWaitingEmptyReceives(state, RealReceiveScriptedSender);
}
BENCHMARK(BM_RealReceiveAlone);

// Every datagram from a sender never seen before, growth of the storage included.
void BM_MirewatchNewSenders(benchmark::State &state)
{
	const std::uint32_t batch = 1 << 16;
	Prepare(0, AllSenders(batch));
	for (auto _ : state)
	{
		state.PauseTiming();
		ClearAttackers();
		state.ResumeTiming();
		for (std::uint32_t i = 0; i < batch; ++i)
			benchmark::DoNotOptimize(CallCounter());
	}
	state.counters["datagrams_per_iteration"] = batch;
	ClearAttackers();
}
BENCHMARK(BM_MirewatchNewSenders);

// The end-to-end flood's order of senders, in process: `count` datagrams from `sources`
// senders in rotation (127.1.0.1 onwards), starting from an empty list as the testbed does.
void BM_MirewatchFloodOrder(benchmark::State &state)
{
	const auto sources = static_cast<std::uint32_t>(state.range(0));
	const auto count = static_cast<std::uint32_t>(state.range(1));
	std::vector<std::uint32_t> order(count);
	for (std::uint32_t i = 0; i < count; ++i)
	{
		const std::uint32_t address = 0x7F010001u + i % sources;
		const unsigned char bytes[4] = {static_cast<unsigned char>(address >> 24),
			static_cast<unsigned char>(address >> 16), static_cast<unsigned char>(address >> 8),
			static_cast<unsigned char>(address)};
		std::memcpy(&order[i], bytes, sizeof(bytes));
	}
	Prepare(0, order);
	for (auto _ : state)
	{
		state.PauseTiming();
		ClearAttackers();
		g_Script.next = 0;
		state.ResumeTiming();
		for (std::uint32_t i = 0; i < count; ++i)
			benchmark::DoNotOptimize(CallCounter());
	}
	state.counters["datagrams_per_iteration"] = count;
	ClearAttackers();
}
BENCHMARK(BM_MirewatchFloodOrder)->Args({100000, 200000});

// A flood of new senders from an empty list up to the cap and past it, timed receive by
// receive on the wall clock: of the receives that grew a table, the longest and the 99.9th
// percentile (an interrupt or the scheduler may lengthen any single one), with the lowest
// and highest of the passes' own, and the most records one receive re-placed.
void BM_MirewatchLongestReceiveUpToTheCap(benchmark::State &state)
{
	const auto senders = static_cast<std::uint32_t>(MAX_ATTACKERS + MAX_ATTACKERS / 4);
	Prepare(0, AllSenders(senders));
	const auto percentile999 = [](std::vector<double> took) {
		std::sort(took.begin(), took.end());
		return took.empty() ? 0 : took[took.size() * 999 / 1000];
	};
	std::vector<double> growing;
	std::vector<double> passes; // each pass's own 99.9th percentile, for the spread
	size_t mostMoved = 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		const size_t grownBefore = growing.size();
		ClearAttackers();
		g_Script.next = 0;
		size_t moved = 0;
		state.ResumeTiming();
		for (std::uint32_t i = 0; i < senders; ++i)
		{
			const auto start = std::chrono::steady_clock::now();
			benchmark::DoNotOptimize(CallCounter());
			// Reading the list counts the datagram now, inside the timed span.
			const size_t movedNow = AttackerListAccess::Moved(g_AttackerList);
			const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
			if (movedNow != moved)
				growing.push_back(took.count());
			mostMoved = std::max(mostMoved, movedNow - moved);
			moved = movedNow;
		}
		passes.push_back(percentile999(std::vector<double>(growing.begin() + grownBefore, growing.end())));
	}
	std::sort(growing.begin(), growing.end());
	std::sort(passes.begin(), passes.end());
	state.counters["datagrams_per_iteration"] = senders;
	state.counters["growing_receives"] = static_cast<double>(growing.size());
	state.counters["longest_growing_receive_ns"] = growing.empty() ? 0 : growing.back();
	state.counters["p999_growing_receive_ns"] = percentile999(growing);
	state.counters["p999_lowest_pass_ns"] = passes.front();
	state.counters["p999_highest_pass_ns"] = passes.back();
	state.counters["most_records_moved"] = static_cast<double>(mostMoved);
	state.counters["recorded_senders"] = static_cast<double>(g_AttackerList.Count());
	ClearAttackers();
}
BENCHMARK(BM_MirewatchLongestReceiveUpToTheCap)->Iterations(3);

// Heap held by the list after `count` distinct senders were seen; past the cap the
// figure is per recorded sender.
void BM_MirewatchHeapPerSender(benchmark::State &state)
{
	const auto count = static_cast<std::uint32_t>(state.range(0));
	double bytesPerSender = 0;
	double bytes = 0;
	for (auto _ : state)
	{
		ClearAttackers();
		const size_t before = HeapBytesInUse();
		Prepare(count, AllSenders(1));
		bytes = static_cast<double>(HeapBytesInUse() - before) + static_cast<double>(sizeof(AttackerList));
		bytesPerSender = bytes / static_cast<double>(g_AttackerList.Count());
	}
	state.counters["heap_bytes_per_sender"] = bytesPerSender;
	state.counters["heap_bytes"] = bytes;
	state.counters["recorded_senders"] = static_cast<double>(g_AttackerList.Count());
	ClearAttackers();
}
BENCHMARK(BM_MirewatchHeapPerSender)->Arg(2048)->Arg(1000000)->Arg(3000000)->Iterations(1);
} // namespace

// mire_top's one pass over a full list: every record read through the list's interface and
// offered to the top-100 heap. Set beside the walk alone (the same reads, no heap), the
// ratio is what the selection adds; both are bounded by the list's size.
void WalkList(benchmark::State &state, bool bSelect)
{
	const auto count = static_cast<std::uint32_t>(state.range(0));
	Prepare(count, RandomVisits(count, 1 << 22));
	for (auto _ : state)
	{
		CTopSenders top(TOP_SENDERS_MAX);
		long long sum = 0;
		for (size_t i = 0; i < g_AttackerList.Count(); ++i)
		{
			const int packets = g_AttackerList.Get(i).packets;
			if (bSelect)
				top.Offer(i, packets);
			else
				sum += packets;
		}
		top.Sort();
		benchmark::DoNotOptimize(top.Count());
		benchmark::DoNotOptimize(sum);
	}
	state.counters["records"] = count;
	ClearAttackers();
}

void BM_MirewatchTopOfList(benchmark::State &state)
{
	WalkList(state, true);
}
BENCHMARK(BM_MirewatchTopOfList)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_MirewatchWalkList(benchmark::State &state)
{
	WalkList(state, false);
}
BENCHMARK(BM_MirewatchWalkList)->Arg(1000000)->Unit(benchmark::kMillisecond);
