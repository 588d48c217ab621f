// The benchmarks' main: Google Benchmark's own, with the rate of the time-stamp counter in
// the results' context, so that the report gives every figure in counter cycles beside its
// nanoseconds (cycles change far less from one machine to the next).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform.h"

namespace
{
double TimeStampCounterPerNanosecond()
{
	const auto start = std::chrono::steady_clock::now();
	const unsigned long long startCycles = ReadCycleCounter();
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	const unsigned long long cycles = ReadCycleCounter() - startCycles;
	const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
	return static_cast<double>(cycles) / took.count();
}
} // namespace

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	benchmark::AddCustomContext("tsc_per_ns", std::to_string(TimeStampCounterPerNanosecond()));
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
