#!/usr/bin/env bash
# Usage: leftover-processes.sh MARK
# Every process of a test run carries TARVO_TEST_RUN=MARK in its environment. Once the run is over,
# any such process still alive was left behind: this names each, ends it and fails. Processes get
# a few seconds to end by themselves first (an engine helper finishes after its browser).
set -uo pipefail
mark=$1

leftovers() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    # This script and its parents carry the mark as well.
    if [ "$pid" = $$ ] || [ "$pid" = "$BASHPID" ] || [ "$pid" = "$PPID" ]; then continue; fi
    if grep -qsxzF "TARVO_TEST_RUN=$mark" "$environ"; then echo "$pid"; fi
  done
}

for _ in $(seq 50); do
  pids=$(leftovers)
  [ -z "$pids" ] && exit 0
  sleep 0.2
done

echo "leftover-processes: processes of this test run are still alive:" >&2
for pid in $pids; do
  echo "  $pid $(tr '\0' ' ' </proc/"$pid"/cmdline 2>/dev/null)" >&2
  kill -KILL "$pid" 2>/dev/null || true
done
exit 1
