#!/usr/bin/env bash
# make bench: builds the 32-bit Linux Release tree that ships, with the benchmarks
# (build/bench-i686), runs the in-process benchmarks, the end-to-end flood and the capacity
# ladder on its testbed, prints the tables and draws build/bench-i686/results/*.png. The
# in-process benchmarks also run on the x86_64 tree (build/bench), as a second column.
#
# BENCH_QUICK=1: a short run (about a quarter of the time) for trying things; its figures
# are not the README's. BENCH_README=1: the tables and pictures also go into README.md and
# docs/. BENCH_SETUPS: the setups of bench/setups.py to run (default all). BENCH_ROUNDS
# (in-process rounds), BENCH_REPETITIONS and BENCH_COUNT (end to end), BENCH_CAPACITY_REPEATS
# and BENCH_SENDERS (capacity) make it longer or shorter. BENCH_CORES places the end-to-end
# processes: "free" (the default: the highest idle cores), "system", or two core numbers
# "14,15". The in-process benchmarks run on the first of the cores chosen.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)

quick="${BENCH_QUICK:-0}"
if [[ "$quick" == 1 ]]; then
  rounds="${BENCH_ROUNDS:-2}" repetitions="${BENCH_REPETITIONS:-3}" count="${BENCH_COUNT:-100000}"
  capacity_repeats="${BENCH_CAPACITY_REPEATS:-2}" capacity_seconds=1
else
  rounds="${BENCH_ROUNDS:-5}" repetitions="${BENCH_REPETITIONS:-9}" count="${BENCH_COUNT:-200000}"
  capacity_repeats="${BENCH_CAPACITY_REPEATS:-3}" capacity_seconds=2
fi
all_setups=$(python3 -c 'import sys; sys.path.insert(0, "bench"); import setups
print(",".join(s.name for s in setups.SETUPS if not s.nftables))')
chosen_setups="${BENCH_SETUPS:-$all_setups}"

tree=build/bench-i686
second=build/bench
bash scripts/build.sh bench-i686 --target bench_targets >/dev/null
bash scripts/build.sh bench --target reference_bench quenchline_bench mirewatch_bench >/dev/null
bin=$tree/bin
results=$tree/results
# Every setup once, before any figure: one that the modules of this build cannot make (a
# console variable they lack) stops the run here with its reason.
python3 bench/end_to_end.py --testbed "$bin/testbed" --flood "$bin/flood" --modules "$bin" \
  --setups "$chosen_setups" --cores system --check
rm -rf "$results"
mkdir -p "$results"
cores="${BENCH_CORES:-free}"
core=$(python3 -c 'import sys; sys.path.insert(0, "bench"); import harness
chosen = harness.choose_cores(sys.argv[1]); print(chosen[0] if chosen else "")' "$cores")
pin=()
[[ -n "$core" ]] && pin=(taskset -c "$core")
load() { python3 -c 'import sys, json; sys.path.insert(0, "bench"); import harness
print(json.dumps(list(harness.load_average())))'; }
load_at_start=$(load)
echo "=== in process on core ${core:-chosen by the system}; load average $load_at_start" >&2

# Rounds of every per-datagram benchmark, each round all three binaries of each tree in
# turn, so that a module's figure is set against the receives of its own round. The runs
# that grow the list to its cap and weigh the heap go once.
once='HeapPerSender|LongestReceive'
for round in $(seq "$rounds"); do
  for bench in reference quenchline mirewatch; do
    for arch in i686 x86_64; do
      [[ "$arch" == i686 ]] && from=$tree/bin out=$results || { from=$second/bin; out=$results/x86_64; }
      mkdir -p "$out"
      echo "=== in process ($arch): $bench, round $round" >&2
      "${pin[@]}" "$from/${bench}_bench" --benchmark_filter="-($once)" --benchmark_min_time=0.3 \
        --benchmark_out="$out/$bench-$round.json" --benchmark_out_format=json >&2
    done
  done
done
for bench in quenchline mirewatch; do
  echo "=== in process: $bench, once" >&2
  "${pin[@]}" "$bin/${bench}_bench" --benchmark_filter="$once" --benchmark_out="$results/$bench-once.json" \
    --benchmark_out_format=json >&2
done
python3 -c 'import json, sys; sys.path.insert(0, "bench"); import harness
print(json.dumps({"core": sys.argv[1] or None, "load_at_start": json.loads(sys.argv[2]),
                  "load_at_end": json.loads(sys.argv[3]), "build": harness.describe_build(sys.argv[4]),
                  "second_build": harness.describe_build(sys.argv[5])}))' \
  "$core" "$load_at_start" "$(load)" "$tree" "$second" >"$results/in_process.json"
echo "=== in process done; load average $(load)" >&2

# The kernel anchor needs root and nft; it runs, with every other end-to-end case, in a
# network namespace of the benchmark's own, so that its rule and loopback touch no one else.
options=()
if [[ $(id -u) -eq 0 ]] && command -v nft >/dev/null && command -v ip >/dev/null; then
  options=(--own-namespace --kernel-anchor)
else
  echo "=== no kernel anchor: it needs root, nft and ip" >&2
fi

echo "=== end to end on the testbed" >&2
python3 bench/end_to_end.py --testbed "$bin/testbed" --flood "$bin/flood" --modules "$bin" --build "$tree" \
  --sources "${BENCH_SOURCES:-1,2048,100000,1000000}" --count "$count" --setups "$chosen_setups" \
  --repetitions "$repetitions" --cores "$cores" "${options[@]}" >"$results/end_to_end.json"

echo "=== capacity on the testbed" >&2
python3 bench/capacity.py --testbed "$bin/testbed" --flood "$bin/flood" --modules "$bin" --build "$tree" \
  --cores "$cores" --setups "$chosen_setups" --repeats "$capacity_repeats" --seconds "$capacity_seconds" \
  --senders "${BENCH_SENDERS:-10}" "${options[@]}" >"$results/capacity.json"

report=()
[[ "$quick" == 1 ]] && report+=(--quick)
[[ "${BENCH_README:-0}" == 1 ]] && report+=(--readme README.md)
python3 bench/report.py --results "$results" --picture "$results/cost_per_datagram.png" --started "$started" \
  "${report[@]}" | tee "$results/report.md"
echo
echo "pictures: $results/cost_per_datagram.png $results/capacity.png"
