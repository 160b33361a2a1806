#!/usr/bin/env bash
# Builds what is missing, then runs every test headless (Xvfb for what needs real X11).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-background-networking --disable-component-update"
# -noreset: the server must not restart between tests, when no client is connected.
(cd build && xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" ctest --output-on-failure --no-tests=error -j2 "$@")

# Then (without arguments; TARVO_SANITIZERS=0 skips it) the unit tests and the fuzz programs are
# built with clang under AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/: the
# unit tests run there, and every fuzz program over its seed corpus.
if (($# == 0)) && [ "${TARVO_SANITIZERS:-1}" = 1 ]; then
  if [ ! -f build-sanitize/build.ninja ]; then
    cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
          -DTARVO_SANITIZE=ON -DTARVO_BUILD_FUZZERS=ON -DTARVO_BUILD_BENCH=OFF
  fi
  cmake --build build-sanitize --target unit_tests fuzzers
  export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
  export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer-leaks.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/sanitizer-undefined.supp
  cd build-sanitize
  exec xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" ctest --output-on-failure --no-tests=error -j2 -L "^(unit|fuzz)$"
fi
