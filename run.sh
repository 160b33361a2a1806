#!/usr/bin/env bash
# Builds what is missing, then starts the browser. Arguments go to the program (BANK:1, --url=…).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh >&2
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
exec build/tarvo "$@"
