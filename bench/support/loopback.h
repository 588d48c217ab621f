// A real receive for the benchmarks: a non-blocking socket on loopback and a sender that
// fills it with empty datagrams while the timing is paused.
#pragma once

#include <benchmark/benchmark.h>

#include <optional>

#include "support/substitute_receive.h"
#include "udp_socket.h"

namespace bench_support
{
struct Loopback
{
	Loopback()
	{
		receiver.emplace(std::move(udp::Socket::Bind({udp::MakeAddress(127, 0, 0, 1), 0}).Value()));
		static_cast<void>(receiver->SetNonBlocking());
		receiver->SetReceiveBuffer(8 << 20);
		sender.emplace(std::move(udp::Socket::Bind({udp::MakeAddress(127, 0, 0, 1), 0}).Value()));
	}

	void SendEmpty(int count)
	{
		for (int i = 0; i < count; ++i)
			static_cast<void>(sender->SendTo(receiver->Local(), "", 0));
	}

	std::optional<udp::Socket> receiver;
	std::optional<udp::Socket> sender;
};

// Times `receive` (a ReceiveHook) on waiting empty datagrams, in batches of 256 that the
// loopback queue holds whole; the sending is not timed. Where `receive` ends in
// RealReceiveScriptedSender, "cycles_beside_receive" is what each call spent outside the
// system call (the work around it, cache misses after it included) and "cycles_in_receive"
// what it spent inside, where the work around it may have evicted what the kernel needs.
template <typename Receive> void TimeWaitingEmptyReceives(benchmark::State &state, Receive receive)
{
	const int batch = 256;
	Loopback loopback;
	char buffer[2048];
	unsigned char address[16] = {};
	unsigned long long cycles = 0;
	g_nCyclesInRealReceive = 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		loopback.SendEmpty(batch);
		state.ResumeTiming();
		for (int i = 0; i < batch; ++i)
		{
			int length = sizeof(address);
			const unsigned long long start = ReadCycleCounter();
			benchmark::DoNotOptimize(receive(loopback.receiver->Handle(), buffer, sizeof(buffer), 0,
				reinterpret_cast<sockaddr *>(address), &length));
			cycles += ReadCycleCounter() - start;
		}
	}
	const double datagrams = static_cast<double>(state.iterations()) * batch;
	state.counters["datagrams_per_iteration"] = batch;
	state.counters["cycles_beside_receive"] = static_cast<double>(cycles - g_nCyclesInRealReceive) / datagrams;
	state.counters["cycles_in_receive"] = static_cast<double>(g_nCyclesInRealReceive) / datagrams;
}
} // namespace bench_support
