#!/usr/bin/env bash
# The soak run: builds the release tree, loads quenchline and then mirewatch_mm above it in
# the testbed, and floods it with empty datagrams from 100,000 loopback sources for about
# SOAK_SECONDS (default 240), while a second flood sends datagrams with a payload.
#   Phase 1, quenchline filtering: its storage must stay flat once it holds 2048 records.
#   Phase 2, quenchline switched off, so mirewatch_mm counts: its storage grows with each
#   new sender (reported in bytes per sender) and no further once every sender is known;
#   every empty datagram reaches the engine as 25 zero bytes (the payload digest shows it).
#   Phase 3, a spoofed flood of 3,000,000 new senders at 250,000 a second: the console
#   answers within 250 ms throughout, mirewatch_mm stops recording at its cap of 1,048,576
#   senders within 64 MiB, and mire_status counts the datagrams of the senders left out.
# In both phases every payload datagram must reach the engine whole (net_stats), and every
# empty one must be counted. The counters' wrap past the largest int is shown by the unit
# tests that count through it. Ends with a summary; fails when a check fails.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${SOAK_SECONDS:-240}"
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -ge 20 && "$seconds" -le 3600 ]] ||
  { echo "soak: SOAK_SECONDS must be a whole number from 20 to 3600" >&2; exit 2; }
phase_seconds=$((seconds / 2))
senders=100000
chunk=10000          # sources per flood run, within the open-file limit
rate=20000           # empty datagrams per second
payload_bytes=300
payload_rate=500

echo "=== Building the release tree (build/release-linux)"
bash scripts/build.sh release-linux >/dev/null
bin=build/release-linux/bin

work=$(mktemp -d)
game="$work/game"
mkdir -p "$game/addons/qln"
coproc TESTBED { exec "$bin/testbed" -game "$game" -port 0 2>&1; }
testbed_pid=$TESTBED_PID
# Plain descriptors, so that command substitutions can use them too.
exec 3>&"${TESTBED[1]}" 4<&"${TESTBED[0]}"
cleanup() {
  exec 3>&- 4<&- 2>/dev/null || true
  kill "$testbed_pid" 2>/dev/null || true
  wait "$testbed_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=()
check() { # check DESCRIPTION COMMAND...: runs the test command, notes a failure
  if "${@:2}"; then echo "  ok: $1"; else echo "  FAILED: $1"; failures+=("$1"); fi
}

# console LINE...: types the lines at the testbed's console and prints what they printed,
# up to the marker echoed after them.
console() {
  local marker="@@soak-$RANDOM-$RANDOM@@"
  printf '%s\n' "$@" "echo $marker" >&3
  # Unbuffered, so that nothing after the marker is taken from the pipe.
  timeout 120 sed -u -n -e "/^$marker\$/q 0" -e '$q 1' -e p <&4 ||
    { echo "soak: the testbed stopped answering" >&2; exit 1; }
}

port=
while IFS= read -r -t 30 line <&4; do
  echo "$line"
  if [[ "$line" =~ listening\ on\ UDP\ 127\.0\.0\.1:([0-9]+) ]]; then port=${BASH_REMATCH[1]}; break; fi
done
[[ -n "$port" ]] || { echo "soak: the testbed did not start" >&2; exit 1; }

hundredths() { printf '%d.%02d' $(($1 / 100)) $(($1 % 100)); } # of a number in hundredths
# The payload digest's share of one datagram of N zero bytes: its FNV-1a-32 hash.
zeros_hash() {
  local h=2166136261 i
  for ((i = 0; i < $1; i++)); do h=$(((h * 16777619) & 0xFFFFFFFF)); done
  echo "$h"
}
sent() { sed -n 's/^flood: sent \([0-9]*\) .*/\1/p' <<<"$1"; }
heap() { console mem_stats | sed -n 's/^mem_stats: \([0-9]*\) bytes.*/\1/p'; }
rss_kib() { awk '/^VmRSS/ { print $2 }' "/proc/$testbed_pid/status"; }
kernel_drops() { awk '/^Udp:/ && ++n == 2 { print $6 }' /proc/net/snmp; } # RcvbufErrors, system-wide
# "empty with-payload bytes" of what reached the engine.
engine_counts() {
  console net_stats | sed -n 's/.*engine: \([0-9]*\) empty, \([0-9]*\) with payload (\([0-9]*\) bytes).*/\1 \2 \3/p'
}
# await COMMAND TEXT: repeats COMMAND until its output holds TEXT, for at most 10 s.
await() {
  local text
  for _ in $(seq 200); do
    text=$(console "$1")
    [[ "$text" == *"$2"* ]] && return 0
    console "wait 50" >/dev/null
  done
  return 1
}

# source N: the address of the N-th source, counting from 127.1.0.1.
source_address() {
  local a=$(((127 << 24 | 1 << 16 | 1) + $1))
  echo "$((a >> 24 & 255)).$((a >> 16 & 255)).$((a >> 8 & 255)).$((a & 255))"
}

# flood_round: one empty datagram from each of the 100,000 sources, a chunk of them per
# flood run; adds what was sent to $empties_sent. In the first round of a phase, after each
# chunk, calls first_round_checkpoint with the number of sources flooded so far.
flood_round() {
  local c out
  for ((c = 0; c < senders / chunk; c++)); do
    out=$("$bin/flood" --port "$port" --quiet --sources "$chunk" --first "$(source_address $((c * chunk)))" \
      --rate "$rate" --seconds 60)
    empties_sent=$((empties_sent + $(sent "$out")))
    if ((rounds == 0)); then first_round_checkpoint $(((c + 1) * chunk)); fi
  done
}

# run_phase: rounds of the 100,000 sources for the phase's time, with datagrams carrying a
# payload sent from 8 other sources beside them; sets $rounds, $empties_sent, $payload_sent.
run_phase() {
  local start=$SECONDS payload_pid
  empties_sent=0
  rounds=0
  "$bin/flood" --port "$port" --quiet --sources 8 --first 127.250.0.1 --payload "$payload_bytes" \
    --rate "$payload_rate" --count $((payload_rate * phase_seconds)) --seconds "$phase_seconds" >"$work/payload.out" &
  payload_pid=$!
  while ((SECONDS - start < phase_seconds - 8)); do
    flood_round
    rounds=$((rounds + 1))
  done
  wait "$payload_pid"
  payload_sent=$(sent "$(cat "$work/payload.out")")
}

console "plugin_load $(realpath "$bin/quenchline")" \
  "meta load $(realpath "$bin/mirewatch_mm")" "qln_log 1" "plugin_print" "meta list"
drops_before=$(kernel_drops)
start_rss=$(rss_kib)

echo
echo "=== Phase 1: quenchline filtering, ${phase_seconds} s"
console "net_stats reset" >/dev/null
heap_start=$(heap)
heap_first=
first_round_checkpoint() {
  await qln_status "Blocked $empties_sent packets total." || echo "  quenchline's total never reached $empties_sent"
  local now
  now=$(heap)
  [[ -n "$heap_first" ]] || heap_first=$now
  printf '  %6d senders: heap %d bytes\n' "$1" "$now"
}
run_phase
payload1=$payload_sent
await qln_status "Blocked $empties_sent packets total." || true
await net_stats ", $payload1 with payload" || true
heap_last=$(heap)
read -r engine_empty1 engine_payload1 engine_bytes1 <<<"$(engine_counts)"
status=$(console qln_status)
records=$(grep -c '^127\.' <<<"$status" || true)
blocked=$(sed -n 's/^Blocked \([0-9]*\) packets total\./\1/p' <<<"$status")
log_lines=$(wc -l <"$game/addons/qln/log.txt")
mire_rows1=$(console mire_status | grep -c '^ 127\.' || true)
empties1=$empties_sent
echo "  $rounds rounds, $empties1 empty datagrams, $payload1 with $payload_bytes bytes"
check "quenchline holds 2048 records ($records)" test "$records" -eq 2048
check "quenchline swallowed every empty datagram ($blocked of $empties1)" test "$blocked" -eq "$empties1"
check "no empty datagram reached the engine ($engine_empty1)" test "$engine_empty1" -eq 0
check "every payload datagram reached the engine ($engine_payload1 of $payload1)" test "$engine_payload1" -eq "$payload1"
check "payload bytes whole ($engine_bytes1 of $((payload1 * payload_bytes)))" test "$engine_bytes1" -eq $((payload1 * payload_bytes))
# Each payload carries its datagram's number, so an altered or swapped one changes the digest.
digest_sent1=$(sed -n 's/.*payload digest \([0-9]*\).*/\1/p' "$work/payload.out")
digest_received1=$(console net_stats | sed -n 's/^net_stats: payload digest \([0-9]*\)$/\1/p')
check "payloads unaltered (digest $digest_received1, sent $digest_sent1)" test "$digest_received1" = "$digest_sent1"
check "heap flat once 2048 records exist ($heap_first after the first chunk, $heap_last at the end)" \
  test "$heap_first" -eq "$heap_last"
check "one log line per record ($log_lines)" test "$log_lines" -eq 2048
check "mirewatch_mm above quenchline saw no empty datagram ($mire_rows1 senders)" test "$mire_rows1" -eq 0
quenchline_heap=$((heap_last - heap_start))
heap_flat="$heap_first = $heap_last"

echo
echo "=== Phase 2: quenchline off, mirewatch_mm counting, ${phase_seconds} s"
console "qln_enable 0" "net_stats reset" >/dev/null
heap_base=$(heap)
per_sender_min=
per_sender_max=
first_round_checkpoint() {
  # Once the chunk's last source is listed, its datagrams have all been received.
  await mire_status " $(source_address $(($1 - 1)))	|" || echo "  mirewatch_mm never listed source $1"
  local now per
  now=$(heap)
  per=$(((now - heap_base) * 100 / $1))
  printf '  %6d senders: heap %8d bytes above the start, %s bytes per sender\n' "$1" $((now - heap_base)) \
    "$(hundredths "$per")"
  [[ -n "$per_sender_min" && $per -ge $per_sender_min ]] || per_sender_min=$per
  [[ -n "$per_sender_max" && $per -le $per_sender_max ]] || per_sender_max=$per
  heap_all_known=$now
}
run_phase
payload2=$payload_sent
expected_payload2=$((empties_sent + payload2))
await net_stats ", $expected_payload2 with payload" || true
heap_last=$(heap)
read -r engine_empty2 engine_payload2 engine_bytes2 <<<"$(engine_counts)"
mire=$(console mire_status)
mire_rows=$(grep -c '^ 127\.' <<<"$mire" || true)
mire_payload_rows=$(grep -c '^ 127\.250\.' <<<"$mire" || true)
mire_packets=$(awk -F'\t' '/^ 127\./ { n += $3 } END { print n + 0 }' <<<"$mire")
records2=$(console qln_status | grep -c '^127\.' || true)
empties2=$empties_sent
echo "  $rounds rounds, $empties2 empty datagrams, $payload2 with $payload_bytes bytes"
check "mirewatch_mm lists every sender once ($mire_rows of $senders)" test "$mire_rows" -eq "$senders"
check "mirewatch_mm counted every empty datagram ($mire_packets of $empties2)" test "$mire_packets" -eq "$empties2"
check "no sender of payload datagrams among them ($mire_payload_rows)" test "$mire_payload_rows" -eq 0
check "no empty datagram reached the engine as 0 ($engine_empty2)" test "$engine_empty2" -eq 0
check "every datagram reached the engine: empty ones as 25 bytes ($engine_payload2 of $expected_payload2)" \
  test "$engine_payload2" -eq "$expected_payload2"
check "bytes whole ($engine_bytes2 of $((empties2 * 25 + payload2 * payload_bytes)))" \
  test "$engine_bytes2" -eq $((empties2 * 25 + payload2 * payload_bytes))
digest_sent2=$(sed -n 's/.*payload digest \([0-9]*\).*/\1/p' "$work/payload.out")
digest_received2=$(console net_stats | sed -n 's/^net_stats: payload digest \([0-9]*\)$/\1/p')
digest_expected2=$((digest_sent2 + empties2 * $(zeros_hash 25)))
check "every empty datagram reached the engine as 25 zero bytes (digest $digest_received2, expected $digest_expected2)" \
  test "$digest_received2" = "$digest_expected2"
check "heap per sender within 64 bytes at every checkpoint (at most $(hundredths "$per_sender_max"))" \
  test "$per_sender_max" -lt 6400
check "heap grows no further once every sender is known ($heap_all_known, then $heap_last)" \
  test "$heap_all_known" -eq "$heap_last"
check "quenchline keeps its 2048 records while off ($records2)" test "$records2" -eq 2048

echo
echo "=== Phase 3: 3,000,000 new senders at 250,000/s, mirewatch_mm counting"
spoofed=3000000
spoof_rate=250000
spoof_chunk=250000   # sources per flood run; two runs at a time share the rate
console "net_stats reset" >/dev/null
# Pings the console every 50 ms until told to stop; prints the slowest answer in ms.
ping_console() {
  local slowest=0 t0 ms
  while [[ ! -e "$work/stop-ping" ]]; do
    t0=$(date +%s%N)
    console "echo ping" >/dev/null
    ms=$((($(date +%s%N) - t0) / 1000000))
    ((ms > slowest)) && slowest=$ms
    sleep 0.05
  done
  echo "$slowest"
}
ping_console >"$work/slowest" &
ping_pid=$!
spoof_start=$SECONDS
spoof_sent=0
for ((c = 0; c < spoofed / spoof_chunk; c += 2)); do
  flood_pids=()
  for half in 0 1; do
    "$bin/flood" --port "$port" --quiet --sources "$spoof_chunk" \
      --first "$(source_address $((4000000 + (c + half) * spoof_chunk)))" --rate $((spoof_rate / 2)) --seconds 60 \
      >"$work/spoof$half.out" &
    flood_pids+=($!)
  done
  wait "${flood_pids[@]}"
  for half in 0 1; do spoof_sent=$((spoof_sent + $(sent "$(cat "$work/spoof$half.out")"))); done
done
spoof_seconds=$((SECONDS - spoof_start))
touch "$work/stop-ping"
wait "$ping_pid"
slowest=$(cat "$work/slowest")
await net_stats ", $spoof_sent with payload" || true
read -r engine_empty3 engine_payload3 engine_bytes3 <<<"$(engine_counts)"
heap3=$(heap)
mire_heap3=$((heap3 - heap_base))
mire=$(console mire_status)
mire_listed3=$(grep -c '^ 127\.' <<<"$mire" || true)
unrecorded3=$(tail -n 1 <<<"$mire" | sed -n 's/^ \(-\{0,1\}[0-9]*\) packets from senders not recorded.*/\1/p')
# Phase 2's senders are recorded already; of the new ones, the list takes the rest of its cap.
expected_unrecorded3=$((senders + engine_payload3 - 1048576))
digest_received3=$(console net_stats | sed -n 's/^net_stats: payload digest \([0-9]*\)$/\1/p')
digest_expected3=$((engine_payload3 * $(zeros_hash 25)))
echo "  $spoof_sent empty datagrams from new senders in ${spoof_seconds} s"
check "the console answered within 250 ms throughout (slowest ${slowest} ms)" test "$slowest" -le 250
check "mirewatch_mm's list within 64 MiB at its cap ($mire_heap3 bytes)" test "$mire_heap3" -le $((64 << 20))
check "mirewatch_mm lists 1048576 senders ($mire_listed3)" test "$mire_listed3" -eq 1048576
check "the datagrams of senders left out are counted ($unrecorded3 of $expected_unrecorded3)" \
  test "$unrecorded3" = "$expected_unrecorded3"
check "every one reached the engine as 25 zero bytes ($engine_payload3 of $spoof_sent, digest $digest_received3)" \
  test "$engine_payload3" -eq "$spoof_sent" -a "$digest_received3" = "$digest_expected3"

echo
echo "=== Counters past the largest int (unit tests that count through the wrap)"
wrap_start=$SECONDS
check "quenchline: occurrences and the total wrap to the smallest int" \
  "$bin/quenchline_tests" --gtest_brief=1 --gtest_also_run_disabled_tests --gtest_filter='CounterWrap.*'
check "mirewatch_mm: packets wrap to the smallest int" \
  "$bin/mirewatch_tests" --gtest_brief=1 --gtest_filter='*PacketsWrap*'
wrap_seconds=$((SECONDS - wrap_start))

drops=$(($(kernel_drops) - drops_before))
end_rss=$(rss_kib)
printf 'quit\n' >&3

echo
echo "=== Soak summary (${seconds} s requested, $((SECONDS)) s in all)"
printf '  %-44s %s\n' \
  "distinct senders:" "$senders (127.1.0.1 onwards), $chunk per flood run at $rate/s" \
  "phase 1 (quenchline filtering):" "$empties1 empty, $payload1 with payload, heap +$quenchline_heap bytes, flat from 10000 senders on: $heap_flat" \
  "phase 2 (mirewatch_mm counting):" "$empties2 empty, $payload2 with payload" \
  "mirewatch_mm heap for $senders senders:" "$((heap_all_known - heap_base)) bytes, $(hundredths $(((heap_all_known - heap_base) * 100 / senders))) bytes per sender (from $(hundredths "$per_sender_min") to $(hundredths "$per_sender_max") at the checkpoints, the table doubling between)" \
  "payload datagrams lost or cut short:" "$((payload1 - engine_payload1 + expected_payload2 - engine_payload2)); payloads unaltered in phase 1: digest $digest_received1 of $digest_sent1" \
  "phase 3 (3,000,000 new senders):" "$spoof_sent sent in ${spoof_seconds} s, slowest console answer ${slowest} ms, mirewatch_mm's list $mire_heap3 bytes at its cap, $unrecorded3 datagrams from senders not recorded" \
  "kernel receive-buffer drops:" "$drops" \
  "testbed resident memory:" "${start_rss} KiB at the start, ${end_rss} KiB at the end" \
  "counter wrap tests:" "${wrap_seconds} s"
if ((${#failures[@]} > 0)); then
  echo "soak: ${#failures[@]} checks failed" >&2
  exit 1
fi
echo "soak: all checks passed"
