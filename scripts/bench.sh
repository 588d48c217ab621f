#!/usr/bin/env bash
# make bench: builds with optimisation, runs the in-process benchmarks and the end-to-end
# flood and the capacity ladder on the testbed, and prints the tables; draws
# build/bench/results/cost_per_datagram.png and capacity.png.
# BENCH_REPETITIONS and BENCH_COUNT make the end-to-end part longer or shorter.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh bench --target reference_bench quenchline_bench mirewatch_bench \
  testbed flood quenchline mirewatch_mm >/dev/null
bin=build/bench/bin
results=build/bench/results
mkdir -p "$results"

for bench in reference quenchline mirewatch; do
  echo "=== in process: $bench" >&2
  "$bin/${bench}_bench" --benchmark_min_time=0.5 --benchmark_out="$results/$bench.json" \
    --benchmark_out_format=json >&2
done

# The kernel anchor needs root and nft; it runs, with every other end-to-end case, in a
# network namespace of the benchmark's own, so that its rule and loopback touch no one else.
runner=()
anchor=()
if [[ $(id -u) -eq 0 ]] && command -v nft >/dev/null && command -v unshare >/dev/null && command -v ip >/dev/null; then
  runner=(unshare -n -- sh -c 'ip link set lo up && exec "$@"' sh)
  anchor=(--kernel-anchor)
else
  echo "=== no kernel anchor: it needs root, nft, ip and unshare" >&2
fi

echo "=== end to end on the testbed" >&2
"${runner[@]}" python3 bench/end_to_end.py --testbed "$bin/testbed" --flood "$bin/flood" --modules "$bin" \
  --sources 1,2048,100000 --count "${BENCH_COUNT:-200000}" --repetitions "${BENCH_REPETITIONS:-9}" \
  "${anchor[@]}" >"$results/end_to_end.json"

echo "=== capacity on the testbed" >&2
"${runner[@]}" python3 bench/capacity.py --testbed "$bin/testbed" --flood "$bin/flood" --modules "$bin" \
  "${anchor[@]}" >"$results/capacity.json"

python3 bench/report.py --results "$results" --picture "$results/cost_per_datagram.png" | tee "$results/report.md"
echo
echo "pictures: $results/cost_per_datagram.png $results/capacity.png"
