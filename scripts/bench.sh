#!/usr/bin/env bash
# make bench: builds with optimisation, runs the in-process benchmarks and the end-to-end
# flood on the testbed, and prints one table; draws build/bench/results/cost_per_datagram.png.
# BENCH_REPETITIONS and BENCH_COUNT make the end-to-end part longer or shorter.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON >/dev/null
cmake --build build/bench -j "$(nproc)" --target reference_bench quenchline_bench mirewatch_bench \
  testbed flood quenchline mirewatch_mm >/dev/null
bin=build/bench/bin
results=build/bench/results
mkdir -p "$results"

for bench in reference quenchline mirewatch; do
  echo "=== in process: $bench" >&2
  "$bin/${bench}_bench" --benchmark_min_time=0.5 --benchmark_out="$results/$bench.json" \
    --benchmark_out_format=json >&2
done

echo "=== end to end on the testbed" >&2
python3 bench/end_to_end.py --testbed "$bin/testbed" --flood "$bin/flood" --modules "$bin" \
  --sources 1,2048,100000 --count "${BENCH_COUNT:-200000}" --repetitions "${BENCH_REPETITIONS:-9}" \
  >"$results/end_to_end.json"

python3 bench/report.py --results "$results" --picture "$results/cost_per_datagram.png" | tee "$results/report.md"
echo
echo "picture: $results/cost_per_datagram.png"
