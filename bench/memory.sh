#!/bin/bash
# Memory benchmark: the proportional set size (PSS, /proc/PID/smaps_rollup) of all processes of a
# bare Qt WebEngine window (bench_bare_window) and of the program (tarvo), the engine's helper
# processes included, with the same local page in 1, 5 and 10 tabs. The tabs open as the program
# opens its start pages: each in front, once the one before has loaded. Each is measured a few
# seconds after its last tab has loaded; program and window run in turn ROUNDS times (default 3)
# and the medians and their ratio are printed. Runs under its own Xvfb when there is no display.
#
#   bench/memory.sh [BUILD_FOLDER]        (default: build)
set -euo pipefail

BUILD=$(cd "${1:-build}" && pwd)
ROUNDS=${ROUNDS:-3}
TAB_COUNTS=${TAB_COUNTS:-"1 5 10"}
SETTLE=${SETTLE:-3}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$0" "$BUILD"
fi

PAGE_TEXT="A local page for the memory benchmark."
# shellcheck source=bench/local-page.sh
source "$(dirname "$0")/local-page.sh"
SETTINGS="$XDG_CONFIG_HOME/Dorvex/Tarvo/tarvo.setup"
mkdir -p "$(dirname "$SETTINGS")"

# The process and all its descendants.
tree_pids() {
  local pid=$1 child
  echo "$pid"
  for child in $(pgrep -P "$pid" 2>/dev/null || true); do
    tree_pids "$child"
  done
}

# PSS of the process tree, in kB.
tree_pss() {
  local total=0 pid kb
  for pid in $(tree_pids "$1"); do
    kb=$(awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null || true)
    total=$((total + ${kb:-0}))
  done
  echo "$total"
}

stop() {
  kill "$1" 2>/dev/null || true
  for _ in $(seq 200); do kill -0 "$1" 2>/dev/null || break; sleep 0.05; done
  kill -9 "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

run_bare() {
  local tabs=$1 pid pss
  rm -f "$ROOT/bare.out"
  "$BUILD/bench/bench_bare_window" "$ROOT/bare" "$URL" "$tabs" >"$ROOT/bare.out" 2>/dev/null &
  pid=$!
  for _ in $(seq 1200); do grep -q ' ok$' "$ROOT/bare.out" 2>/dev/null && break; sleep 0.05; done
  grep -q ' ok$' "$ROOT/bare.out" || { stop "$pid"; echo "bare window: the pages did not load" >&2; exit 1; }
  sleep "$SETTLE"
  pss=$(tree_pss "$pid")
  stop "$pid"
  echo "$pss"
}

# The tabs are the program's start pages, each opened when the one before is ready.
run_program() {
  local tabs=$1 pid log pss i
  {
    printf '\xef\xbb\xbf<?xml version="1.0" encoding="utf-8"?>\n<Tarvo configVersion="2">\n'
    printf '  <logging>\n    <appLog usingLog="1"/>\n  </logging>\n  <startup>\n'
    for i in $(seq "$tabs"); do printf '    <startPage url="%s"/>\n' "$URL"; done
    printf '  </startup>\n</Tarvo>\n'
  } >"$SETTINGS"
  "$BUILD/tarvo" >/dev/null 2>&1 &
  pid=$!
  log="$TARVO_PROGRAMDATA/Dorvex/Tarvo/Logs/Tarvo_PID_$pid.log"
  for _ in $(seq 1200); do grep -q 'NO NEXT URL - SUCCESS' "$log" 2>/dev/null && break; sleep 0.05; done
  grep -q 'NO NEXT URL - SUCCESS' "$log" 2>/dev/null || { stop "$pid"; echo "program: the start pages did not load" >&2; exit 1; }
  sleep "$SETTLE"
  pss=$(tree_pss "$pid")
  stop "$pid"
  echo "$pss"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

# A warm-up of each: the profiles and caches exist from here on, as they do for a user.
run_bare 1 >/dev/null
run_program 1 >/dev/null
for tabs in $TAB_COUNTS; do
  BARE=()
  PROGRAM=()
  for i in $(seq "$ROUNDS"); do
    BARE+=("$(run_bare "$tabs")")
    PROGRAM+=("$(run_program "$tabs")")
    echo "$tabs tabs, round $i: bare window $(mb "${BARE[-1]}") MB, program $(mb "${PROGRAM[-1]}") MB"
  done
  B=$(printf '%s\n' "${BARE[@]}" | median)
  P=$(printf '%s\n' "${PROGRAM[@]}" | median)
  echo "$tabs tabs, median: bare window $(mb "$B") MB, program $(mb "$P") MB, ratio $(awk -v p="$P" -v b="$B" 'BEGIN { printf "%.3f", p / b }')"
done
