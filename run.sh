#!/usr/bin/env bash
# Builds what is missing, then starts the browser. Arguments go to the program (BANK:1, --url=…).
# Unless TARVO_MAKER_URL points elsewhere, the maker's pages come from a local tarvo-maker on a free
# loopback port, which stops once the browser's last window has closed.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh >&2
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
if [ -n "${TARVO_MAKER_URL:-}" ] || [ ! -x build/tarvo-maker ]; then
  exec build/tarvo "$@"
fi

announced=$(mktemp)
build/tarvo-maker --port 0 --data build/maker-data >"$announced" 2>build/maker.log &
maker_pid=$!
trap 'kill "$maker_pid" 2>/dev/null || true; wait "$maker_pid" 2>/dev/null || true; rm -f "$announced"' EXIT
# The server names its address once it listens.
url=""
for _ in $(seq 100); do
  url=$(sed -n 's/^tarvo-maker: serving //p' "$announced")
  if [ -n "$url" ] || ! kill -0 "$maker_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
if [ -z "$url" ]; then
  echo "run.sh: the maker's server did not start, see build/maker.log" >&2
  exit 1
fi

status=0
TARVO_MAKER_URL="$url" build/tarvo "$@" || status=$?
# A window of the other bank is a process of its own and may outlive the first one.
while grep -qsxzF "TARVO_MAKER_URL=$url" /proc/[0-9]*/environ; do sleep 2; done
exit "$status"
