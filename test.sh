#!/usr/bin/env bash
# Builds what is missing, then runs every test headless (Xvfb for what needs real X11).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-background-networking --disable-component-update"
cd build
# -noreset: the server must not restart between tests, when no client is connected.
exec xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" ctest --output-on-failure --no-tests=error -j2 "$@"
