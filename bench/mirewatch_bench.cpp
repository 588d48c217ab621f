// mirewatch_mm's own cost per counted datagram, and its heap per recorded sender.
#include <benchmark/benchmark.h>

#include "attacker_list.h"
#include "count_receive.h"
#include "support/substitute_receive.h"
#include "tier0/memalloc_stats.h"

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

// Records `count` senders, then plays `visits`, one empty datagram per call.
void Prepare(std::uint32_t count, std::vector<std::uint32_t> visits)
{
	// As InstallHook leaves things, without its console message.
	g_pfnSavedReceive = ScriptedReceive;
	g_bHookInstalled = true;
	g_bHookInChain = true;
	ClearAttackers();
	UseScript(AllSenders(count), 1 << 30);
	for (std::uint32_t i = 0; i < count; ++i)
		CallCounter();
	UseScript(std::move(visits), 1 << 30);
}

void BM_MirewatchKnownSendersRandom(benchmark::State &state)
{
	const auto count = static_cast<std::uint32_t>(state.range(0));
	Prepare(count, RandomVisits(count, 1 << 22));
	const size_t allocationsBefore = StandInMemAlloc_AllocationCount();
	for (auto _ : state)
		benchmark::DoNotOptimize(CallCounter());
	state.counters["datagrams_per_iteration"] = 1;
	state.counters["allocations"] = static_cast<double>(StandInMemAlloc_AllocationCount() - allocationsBefore);
	ClearAttackers();
}
BENCHMARK(BM_MirewatchKnownSendersRandom)->Arg(1)->Arg(1000)->Arg(100000)->Arg(1000000);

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

void BM_MirewatchHeapPerSender(benchmark::State &state)
{
	const auto count = static_cast<std::uint32_t>(state.range(0));
	double bytesPerSender = 0;
	for (auto _ : state)
	{
		ClearAttackers();
		const size_t before = StandInMemAlloc_BytesInUse();
		Prepare(count, AllSenders(1));
		bytesPerSender = static_cast<double>(StandInMemAlloc_BytesInUse() - before) / static_cast<double>(g_AttackerList.Count());
	}
	state.counters["heap_bytes_per_sender"] = bytesPerSender;
	state.counters["recorded_senders"] = static_cast<double>(g_AttackerList.Count());
	ClearAttackers();
}
BENCHMARK(BM_MirewatchHeapPerSender)->Arg(2048)->Arg(1000000)->Iterations(1);
} // namespace

BENCHMARK_MAIN();
