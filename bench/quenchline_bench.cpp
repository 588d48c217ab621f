// quenchline's own cost per swallowed datagram, and its heap per recorded sender.
#include <benchmark/benchmark.h>

#include <new>

#include "console_items.h"
#include "filter_receive.h"
#include "heap_statistics.h"
#include "offender_registry.h"
#include "support/link_over.h"
#include "support/substitute_receive.h"

using namespace bench_support;

namespace
{
// Each call of FilterReceive swallows this many datagrams before "nothing waiting".
const int kBurst = 1024;

int CallFilter()
{
	char buffer[64];
	unsigned char address[16] = {};
	int length = sizeof(address);
	return FilterReceive(0, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr *>(address), &length);
}

// Records the first `count` senders, then plays `visits` in bursts.
void Prepare(std::uint32_t count, std::vector<std::uint32_t> visits)
{
	qln_enable.SetValue("1");
	qln_log.SetValue("0");
	PutLinkOver(g_FilterLink, ScriptedReceive);
	g_OffenderRegistry.Clear();
	UseScript(AllSenders(count), static_cast<int>(count));
	CallFilter();
	UseScript(std::move(visits), kBurst);
}

void SwallowBursts(benchmark::State &state)
{
	const size_t allocationsBefore = HeapAllocations();
	for (auto _ : state)
		benchmark::DoNotOptimize(CallFilter());
	state.counters["datagrams_per_iteration"] = kBurst;
	state.counters["allocations"] = static_cast<double>(HeapAllocations() - allocationsBefore);
}

void BM_QuenchlineOneSender(benchmark::State &state)
{
	Prepare(1, AllSenders(1));
	SwallowBursts(state);
}
BENCHMARK(BM_QuenchlineOneSender);

void BM_QuenchlineKnownSendersRandom(benchmark::State &state)
{
	const auto count = static_cast<std::uint32_t>(state.range(0));
	Prepare(count, RandomVisits(count, 1 << 20));
	SwallowBursts(state);
}
BENCHMARK(BM_QuenchlineKnownSendersRandom)->Arg(2048);

// The registry is full and every datagram comes from a sender it has never seen.
void BM_QuenchlineRegistryFullNewSenders(benchmark::State &state)
{
	std::vector<std::uint32_t> newcomers(1 << 20);
	for (std::uint32_t i = 0; i < newcomers.size(); ++i)
		newcomers[i] = SenderAddress(MAX_BLOCKED_IPS + i);
	Prepare(MAX_BLOCKED_IPS, std::move(newcomers));
	SwallowBursts(state);
}
BENCHMARK(BM_QuenchlineRegistryFullNewSenders);

// qln_enable 0: one call of the saved function per receive, handed straight back.
void BM_QuenchlinePassThrough(benchmark::State &state)
{
	Prepare(1, AllSenders(1));
	qln_enable.SetValue("0");
	for (auto _ : state)
		benchmark::DoNotOptimize(CallFilter());
	state.counters["datagrams_per_iteration"] = 1;
	qln_enable.SetValue("1");
}
BENCHMARK(BM_QuenchlinePassThrough);

// Heap held by the registry per recorded sender, after `count` distinct senders were seen.
void BM_QuenchlineHeapPerSender(benchmark::State &state)
{
	const auto seen = static_cast<std::uint32_t>(state.range(0));
	double bytesPerSender = 0;
	for (auto _ : state)
	{
		// Start from a registry that has never held storage, so the index is counted too.
		g_OffenderRegistry.~OffenderRegistry();
		new (&g_OffenderRegistry) OffenderRegistry();
		const size_t before = HeapBytesInUse();
		Prepare(seen, AllSenders(1));
		bytesPerSender = static_cast<double>(HeapBytesInUse() - before) / g_OffenderRegistry.Count();
	}
	state.counters["heap_bytes_per_sender"] = bytesPerSender;
	state.counters["recorded_senders"] = g_OffenderRegistry.Count();
}
BENCHMARK(BM_QuenchlineHeapPerSender)->Arg(2048)->Arg(1000000)->Iterations(1);
} // namespace
