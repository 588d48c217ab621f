#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the sanitizers in build/fuzz, runs each for
# the given number of seconds (default 60) on its own corpus, and prints per target how
# many inputs ran and how many crashed. Fails when one did.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
targets=(filter_receive_fuzzer count_receive_fuzzer filter_receive_full_fuzzer failing_allocator_fuzzer
  load_unload_fuzzer create_interface_fuzzer console_fuzzer variable_text_fuzzer)

bash scripts/install-deps.sh clang libclang-rt-14-dev
# Called from make, the build would otherwise announce every directory it enters.
unset MAKEFLAGS MFLAGS MAKELEVEL
bash scripts/build.sh fuzz --target "${targets[@]}"

status=0
for target in "${targets[@]}"; do
  corpus="build/fuzz/corpus/$target"
  artifacts="build/fuzz/artifacts/$target"
  log="build/fuzz/$target.log"
  mkdir -p "$corpus" "$artifacts"
  before=$(find "$artifacts" -type f | wc -l)
  echo "=== $target: $seconds s"
  if ! "build/fuzz/bin/$target" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1; then
    status=1
  fi
  # The last status line counts the inputs run, also when a crash cut the run short.
  runs=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#')
  crashes=$(($(find "$artifacts" -type f | wc -l) - before))
  echo "$target: ${runs:-0} runs, $crashes crashes, corpus $(find "$corpus" -type f | wc -l) inputs (log: $log)"
  if [[ $crashes -gt 0 ]]; then
    grep -E 'model mismatch|ERROR|SUMMARY' "$log" | head -n 5 || true
  fi
done
exit $status
