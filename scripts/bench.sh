#!/usr/bin/env bash
# make bench: builds with optimisation, runs the in-process benchmarks and the end-to-end
# flood and the capacity ladder on the testbed, and prints the tables; draws
# build/bench/results/cost_per_datagram.png and capacity.png.
# BENCH_ROUNDS (in-process rounds), BENCH_REPETITIONS and BENCH_COUNT (end to end) make it
# longer or shorter; BENCH_CORES places the end-to-end processes: "free" (the default: the
# highest idle cores), "system", or two core numbers "14,15". The in-process benchmarks run
# on the first of the cores chosen.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh bench --target bench_targets >/dev/null
bin=build/bench/bin
results=build/bench/results
rm -rf "$results"
mkdir -p "$results"
cores="${BENCH_CORES:-free}"
core=$(python3 -c 'import sys; sys.path.insert(0, "bench"); import end_to_end as e
chosen = e.choose_cores(sys.argv[1]); print(chosen[0] if chosen else "")' "$cores")
pin=()
[[ -n "$core" ]] && pin=(taskset -c "$core")
echo "=== in process on core ${core:-chosen by the system}; load average $(cut -d' ' -f1-3 /proc/loadavg)" >&2

# Rounds of every per-datagram benchmark, each round all three binaries in turn, so that
# a module's figure is set against the receives of its own round. The runs that grow the
# list to its cap and weigh the heap go once.
once='HeapPerSender|LongestReceive'
for round in $(seq "${BENCH_ROUNDS:-5}"); do
  for bench in reference quenchline mirewatch; do
    echo "=== in process: $bench, round $round" >&2
    "${pin[@]}" "$bin/${bench}_bench" --benchmark_filter="-($once)" --benchmark_min_time=0.3 \
      --benchmark_out="$results/$bench-$round.json" --benchmark_out_format=json >&2
  done
done
for bench in quenchline mirewatch; do
  echo "=== in process: $bench, once" >&2
  "${pin[@]}" "$bin/${bench}_bench" --benchmark_filter="$once" --benchmark_out="$results/$bench-once.json" \
    --benchmark_out_format=json >&2
done
echo "=== in process done; load average $(cut -d' ' -f1-3 /proc/loadavg)" >&2

# The kernel anchor needs root and nft; it runs, with every other end-to-end case, in a
# network namespace of the benchmark's own, so that its rule and loopback touch no one else.
options=()
if [[ $(id -u) -eq 0 ]] && command -v nft >/dev/null && command -v ip >/dev/null; then
  options=(--own-namespace --kernel-anchor)
else
  echo "=== no kernel anchor: it needs root, nft and ip" >&2
fi

echo "=== end to end on the testbed" >&2
python3 bench/end_to_end.py --testbed "$bin/testbed" --flood "$bin/flood" --modules "$bin" \
  --sources "${BENCH_SOURCES:-1,2048,100000,1000000}" --count "${BENCH_COUNT:-200000}" \
  --repetitions "${BENCH_REPETITIONS:-9}" --cores "$cores" "${options[@]}" >"$results/end_to_end.json"

echo "=== capacity on the testbed" >&2
python3 bench/capacity.py --testbed "$bin/testbed" --flood "$bin/flood" --modules "$bin" --cores "$cores" \
  "${options[@]}" >"$results/capacity.json"

python3 bench/report.py --results "$results" --picture "$results/cost_per_datagram.png" | tee "$results/report.md"
echo
echo "pictures: $results/cost_per_datagram.png $results/capacity.png"
