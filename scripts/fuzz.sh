#!/usr/bin/env bash
# Runs every fuzz program for SECONDS (default 60) over a working copy of its seed corpus, one at a
# time at low priority. New inputs stay in build-sanitize/fuzz-corpus/<name>/; a crash leaves its
# input in build-sanitize/fuzz-findings/<name>/ (add it to fuzz/corpus/<name>/ once fixed).
# Usage: scripts/fuzz.sh [SECONDS] [NAME...]
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
shift || true
BUILD=build-sanitize

if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
        -DTARVO_SANITIZE=ON -DTARVO_BUILD_FUZZERS=ON -DTARVO_BUILD_BENCH=OFF
fi
cmake --build "$BUILD" --target fuzzers

names=("$@")
if ((${#names[@]} == 0)); then
  for dir in fuzz/corpus/*/; do names+=("$(basename "$dir")"); done
fi

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer-leaks.supp:print_suppressions=0
status=0
for name in "${names[@]}"; do
  work="$BUILD/fuzz-corpus/$name"
  findings="$BUILD/fuzz-findings/$name"
  mkdir -p "$work" "$findings"
  echo "== $name: $SECONDS_EACH s"
  if ! nice -n 19 "$BUILD/fuzz/fuzz_$name" -max_total_time="$SECONDS_EACH" -print_final_stats=1 \
         -artifact_prefix="$findings/" "$work" "fuzz/corpus/$name" 2>"$BUILD/fuzz-$name.log"; then
    echo "   FOUND a fault: see $BUILD/fuzz-$name.log and $findings/"
    status=1
  fi
  # The last status line and the final figures.
  grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE)' "$BUILD/fuzz-$name.log" | tail -1 || true
  grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' "$BUILD/fuzz-$name.log" || true
  echo "   corpus: $(ls "$work" | wc -l) files"
done
exit $status
