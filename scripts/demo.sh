#!/usr/bin/env bash
# The demo: builds the release tree, starts the testbed with a fresh game directory in the
# operators' layout, and floods it from 3000 loopback addresses three times: with no module,
# with quenchline filtering (mirewatch_mm loaded above it), and with quenchline switched
# off so that mirewatch_mm counts. Ends with what reached the engine each time, side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
source packaging/metadata.env

echo "=== Building the release tree (build/release-linux)"
# Only what the demo runs, so that it does not wait for the test suites.
bash scripts/build.sh release-linux --target testbed flood "$QUENCHLINE_LIBRARY" "$MIREWATCH_LIBRARY" >/dev/null
bin=build/release-linux/bin

work=$(mktemp -d)
game="$work/game"
mkdir -p "$game/$QUENCHLINE_LOG_DIR" "$game/addons/$MIREWATCH_ALIAS/bin"
cp "$bin/${QUENCHLINE_LIBRARY}_i486.so" "$game/addons/"
cp "$bin/${MIREWATCH_LIBRARY}_i486.so" "$game/addons/$MIREWATCH_ALIAS/bin/"
mkfifo "$work/console"
log="$work/testbed.log"

"$bin/testbed" -game "$game" -port 0 <"$work/console" >"$log" 2>&1 &
testbed_pid=$!
exec 3>"$work/console"
cleanup() {
  exec 3>&- 2>/dev/null || true
  kill "$testbed_pid" 2>/dev/null || true
  wait "$testbed_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# console LINE...: types the lines at the testbed's console and prints what they printed.
markers=0
console() {
  markers=$((markers + 1))
  local marker="@@demo-$markers@@" start
  start=$(wc -l <"$log")
  printf '%s\n' "$@" "echo $marker" >&3
  # Only what follows start counts: a call in a subshell cannot advance the counter.
  for _ in $(seq 600); do
    tail -n "+$((start + 1))" "$log" | grep -qx "$marker" && break
    sleep 0.05
  done
  tail -n "+$((start + 1))" "$log" | grep -qx "$marker" ||
    { echo "demo: the testbed stopped answering" >&2; cat "$log" >&2; exit 1; }
  tail -n "+$((start + 1))" "$log" | sed "/^$marker\$/,\$d"
}

# console_until TEXT COMMAND: repeats COMMAND (quietly) until its output holds TEXT, as a
# flood that has been sent may still be in the system's queues for a moment.
console_until() {
  for _ in $(seq 100); do
    console "$2" | grep -qF "$1" && return 0
    console "wait 20" >/dev/null
  done
  echo "demo: $2 never showed \"$1\"" >&2
  exit 1
}

# shows TEXT: the first lines, an ellipsis and the last lines of a long listing.
shorten() {
  local text lines
  text=$(cat)
  lines=$(wc -l <<<"$text")
  if ((lines > 14)); then
    head -n 8 <<<"$text"
    echo "    ... ($((lines - 12)) more lines) ..."
    tail -n 4 <<<"$text"
  else
    echo "$text"
  fi
}

for _ in $(seq 100); do grep -q "listening on UDP" "$log" && break; sleep 0.05; done
port=$(sed -n 's/.*listening on UDP 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log")
head -n 2 "$log"
flood() { "$bin/flood" --port "$port" --quiet "$@"; }
stats() { console net_stats | head -n 1 | sed 's/.*engine: //'; }

echo
echo "=== 1. No module loaded: 6000 empty datagrams from 3000 sources"
flood --sources 3000 --count 6000
console_until "6000 datagrams" net_stats
console net_stats
without=$(stats)

echo
echo "=== 2. Loading quenchline, then mirewatch_mm above it; logging on"
console "net_stats reset" "plugin_load addons/$QUENCHLINE_LIBRARY" \
  "meta load addons/$MIREWATCH_ALIAS/bin/$MIREWATCH_LIBRARY" "qln_log 1" "plugin_print" "meta list"
echo
flood --sources 3000 --count 6000
console_until "Blocked 6000 packets total." qln_status >/dev/null
echo "> net_stats"
console net_stats
with_quenchline=$(stats)
echo "> qln_status ($(console qln_status | grep -c '^127\.') senders listed)"
console qln_status | shorten
echo "> first lines of $QUENCHLINE_LOG_DIR/log.txt ($(wc -l <"$game/$QUENCHLINE_LOG_DIR/log.txt") lines)"
head -n 3 "$game/$QUENCHLINE_LOG_DIR/log.txt"
echo "> mire_status (quenchline swallows everything before mirewatch_mm sees it)"
console mire_status

echo
echo "=== 3. qln_enable 0: quenchline lets everything through, mirewatch_mm counts"
console "qln_enable 0" "net_stats reset"
flood --sources 3000 --first 127.2.0.1 --count 6000
console_until "6000 datagrams" net_stats
echo "> net_stats"
console net_stats
with_mirewatch=$(stats)
echo "> mire_status ($(console mire_status | grep -c '^ 127\.') senders listed)"
console mire_status | shorten

echo
echo "=== What reached the engine, 6000 empty datagrams from 3000 sources each time"
printf '  %-34s %s\n' "no module:" "$without" "quenchline filtering:" "$with_quenchline" \
  "mirewatch_mm counting (25 bytes):" "$with_mirewatch"

echo quit >&3
wait "$testbed_pid" || true
