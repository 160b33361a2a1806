#!/usr/bin/env bash
# Builds what is missing, then runs every test headless (Xvfb for what needs real X11).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh --packages-only
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-background-networking --disable-component-update"
# Every process of this run carries the mark; one still alive at the end was left behind.
export TARVO_TEST_RUN="$$-$(date +%s%N)"
status=0

# Then (without arguments; TARVO_SANITIZERS=0 skips it) the unit tests and the fuzz programs are
# built with clang under AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/: the
# unit tests run there, and every fuzz program over its seed corpus. That build runs from the
# start, beside the main build and the first stage's tests (which mostly wait for the engine's
# processes). In a session of its own it is a scheduling group of its own too, where the kernel
# groups sessions: it then gets its share of the processors whatever its nice value, and ends
# before the main build. The unit tests run once: there when that stage runs, otherwise in the
# first stage.
sanitize=0
first_stage=()
if (($# == 0)) && [ "${TARVO_SANITIZERS:-1}" = 1 ]; then
  sanitize=1
  first_stage=(-LE '^unit$' -E '^unit_[a-z]+_NOT_BUILT$')
  if [ ! -f build-sanitize/build.ninja ]; then
    # Line tables are all a sanitizer's report needs. -O0: a third less compile time than -O1 and
    # whole stack traces; the tests run a little slower.
    cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
          -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -gline-tables-only -DNDEBUG" \
          -DTARVO_SANITIZE=ON -DTARVO_BUILD_FUZZERS=ON -DTARVO_BUILD_BENCH=OFF
  fi
  # A session of its own, so that a failed main build ends it with all its compilers.
  setsid nice -n 19 cmake --build build-sanitize --target unit_tests fuzzers >build-sanitize/build.log 2>&1 &
  sanitize_build=$!
fi
if ! scripts/setup.sh; then
  if ((sanitize)); then kill -- -"$sanitize_build" 2>/dev/null || true; fi
  exit 1
fi
if ((!sanitize)); then
  cmake --build build --target unit_tests
fi

# -noreset: the server must not restart between tests, when no client is connected. -r: no
# auto-repeat, a key press stays one press however long the machine stalls before its release.
(cd build && xvfb-run -a -s "-screen 0 1600x1000x24 -noreset -r" ctest --output-on-failure --no-tests=error -j2 "${first_stage[@]}" "$@") ||
  status=$?

if ((sanitize)); then
  if ! wait "$sanitize_build"; then
    tail -n 60 build-sanitize/build.log
    echo "test.sh: the sanitizer build failed, see build-sanitize/build.log" >&2
    status=1
  elif ((status == 0)); then
    export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
    export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer-leaks.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/sanitizer-undefined.supp
    # No X server: without one the toolkit's offscreen platform loads no OpenGL driver, whose
    # allocations are no concern of ours and whose name is gone by the time the leaks are counted.
    (cd build-sanitize && env -u DISPLAY -u WAYLAND_DISPLAY \
       ctest --output-on-failure --no-tests=error -j2 -L "^(unit|fuzz)$") || status=$?
  fi
fi

scripts/leftover-processes.sh "$TARVO_TEST_RUN" || status=1
exit "$status"
