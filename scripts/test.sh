#!/usr/bin/env bash
# Builds the four trees and runs every suite: Linux (x86_64), Linux under ASan+UBSan,
# 32-bit Linux (i386, as the engine's Linux server runs; no sanitizers there), and the
# Windows build under Wine; then builds the fuzz targets and runs each briefly, so that
# they keep building and a known crash is caught, and builds the benchmarks without running
# them. Ends with one "N passed, N failed" line over all of them.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/wine-env.sh

passed=0
failed=0
status=0

run_suite() {
  local tree="$1"
  echo "=== $tree: build"
  if ! scripts/build.sh "$tree"; then
    echo "=== $tree: build failed"
    failed=$((failed + 1))
    status=1
    return
  fi
  echo "=== $tree: test"
  local log="build/$tree/ctest.log"
  ctest --preset "$tree" --parallel "$(nproc)" 2>&1 | tee "$log"
  [[ ${PIPESTATUS[0]} -eq 0 ]] || status=1
  local summary
  summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [[ -z "$summary" ]]; then
    failed=$((failed + 1))
    status=1
    return
  fi
  local total bad
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
  bad=$(sed -E 's/.*tests passed, ([0-9]+) tests failed.*/\1/' <<<"$summary")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_suite linux
run_suite linux-asan
run_suite linux-i686
wine_start
run_suite windows
wine_stop

# Each fuzz target counts as one test: two seconds on its corpus, without a crash.
echo "=== fuzz: build and a short run of each target"
fuzz_log=$(mktemp)
bash scripts/fuzz.sh 2 2>&1 | tee "$fuzz_log"
[[ ${PIPESTATUS[0]} -eq 0 ]] || status=1
fuzz_passed=$(grep -cE '^[a-z_]+_fuzzer: [0-9]+ runs, 0 crashes' "$fuzz_log" || true)
fuzz_failed=$(grep -cE '^[a-z_]+_fuzzer: [0-9]+ runs, [1-9][0-9]* crashes' "$fuzz_log" || true)
if [[ $fuzz_passed -eq 0 ]]; then
  fuzz_failed=$((fuzz_failed + 1))
  status=1
fi
passed=$((passed + fuzz_passed))
failed=$((failed + fuzz_failed))
rm -f "$fuzz_log"

# The benchmarks are built, not run (make bench runs them), so that they keep building: the
# 32-bit tree that make bench measures and the x86_64 one of its second column; one test.
echo "=== bench: build"
if bash scripts/install-deps.sh libbenchmark-dev libbenchmark-dev:i386 &&
  scripts/build.sh bench-i686 --target bench_targets && scripts/build.sh bench --target bench_targets; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  status=1
fi

echo
echo "all suites: $passed passed, $failed failed"
exit $status
