#!/usr/bin/env bash
# Builds what is missing, then runs every test headless (Xvfb for what needs real X11).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-background-networking --disable-component-update"
cd build
exec xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure --no-tests=error -j2 "$@"
