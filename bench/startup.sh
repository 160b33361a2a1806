#!/bin/bash
# Start-up benchmark: the time from launch until the first page has loaded, for a bare Qt WebEngine
# window (bench_bare_window) and for the program (tarvo --url=...), on the same local page. After
# one warm-up run of each they run alternately RUNS times (default 5); the medians and their ratio
# are printed. Runs under its own Xvfb when there is no display.
#
#   bench/startup.sh [BUILD_FOLDER]        (default: build)
set -euo pipefail

BUILD=$(cd "${1:-build}" && pwd)
RUNS=${RUNS:-5}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$0" "$BUILD"
fi

PAGE_TEXT="A local page for the start-up benchmark."
# shellcheck source=bench/local-page.sh
source "$(dirname "$0")/local-page.sh"

# The program tells when its first page is ready in its log, which is off by default.
mkdir -p "$XDG_CONFIG_HOME/Dorvex/Tarvo"
printf '\xef\xbb\xbf<?xml version="1.0" encoding="utf-8"?>\n<Tarvo configVersion="2">\n  <logging>\n    <appLog usingLog="1"/>\n  </logging>\n</Tarvo>\n' \
  >"$XDG_CONFIG_HOME/Dorvex/Tarvo/tarvo.setup"

now_ms() { date +%s%3N; }

# Both programs start the same way: forked first, held at a gate, and let go at the start time, so
# neither launch is charged for the shell's forks. Nothing polls while they run: the program's log
# is watched through the kernel's file notifications from before it starts.
open_gate() {
  rm -f "$ROOT/gate"
  mkfifo "$ROOT/gate"
}

run_bare() {
  local start end pid
  open_gate
  ( read -r _ <"$ROOT/gate"; exec "$BUILD/bench/bench_bare_window" "$ROOT/bare" "$URL" >"$ROOT/bare.out" 2>/dev/null ) &
  pid=$!
  start=$(now_ms)
  echo >"$ROOT/gate"
  wait "$pid" || true
  end=$(awk '$2 == "ok" { print $1 }' "$ROOT/bare.out")
  [ -n "$end" ] || { echo "bare window: the page did not load" >&2; exit 1; }
  echo $((end - start))
}

# From launch to the log's first PAGE_READY line, whose time stamp is the local clock time.
run_program() {
  local start pid log line= stamp watch
  open_gate
  ( read -r _ <"$ROOT/gate"; exec "$BUILD/tarvo" "--url=$URL" >/dev/null 2>&1 ) &
  pid=$!
  log="$TARVO_PROGRAMDATA/Dorvex/Tarvo/Logs/Tarvo_PID_$pid.log"
  exec {watch}< <(tail -F -n +1 --pid="$pid" "$log" 2>/dev/null | grep --line-buffered -m1 'STARTUP | PAGE_READY')
  sleep 0.3 # the watcher is in place
  start=$(now_ms)
  echo >"$ROOT/gate"
  read -r -t 30 line <&"$watch" || true
  exec {watch}<&-
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -n "$line" ] || { echo "program: no PAGE_READY in $log" >&2; exit 1; }
  stamp=$(date -d "${line%% | *}" +%s%3N)
  echo $((stamp - start))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

run_bare >/dev/null
run_program >/dev/null
BARE=()
PROGRAM=()
for i in $(seq "$RUNS"); do
  BARE+=("$(run_bare)")
  PROGRAM+=("$(run_program)")
  echo "run $i: bare window ${BARE[-1]} ms, program ${PROGRAM[-1]} ms"
done
BARE_MEDIAN=$(printf '%s\n' "${BARE[@]}" | median)
PROGRAM_MEDIAN=$(printf '%s\n' "${PROGRAM[@]}" | median)
echo "median: bare window $BARE_MEDIAN ms, program $PROGRAM_MEDIAN ms"
awk -v p="$PROGRAM_MEDIAN" -v b="$BARE_MEDIAN" 'BEGIN { printf "ratio: %.2f\n", p / b }'
