#!/usr/bin/env bash
# A true screen grab of the program on a fresh Xvfb, which has no compositing manager: a local page
# open, text typed into the address bar, the omnibox with its suggestions over the page. Writes
# docs/address-without-compositor.png (or the file given). Needs a build (./run.sh or ./test.sh
# make one) and a C++ compiler, xvfb-run and xdotool (scripts/setup.sh installs them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/docs/address-without-compositor.png}")
exe="$root/build/tarvo"
[ -x "$exe" ] || { echo "screenshot: build $exe first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -fPIC "$root/scripts/grab-screen.cpp" $(pkg-config --cflags --libs Qt6Gui) -o "$work/grab-screen"

# A new user's folders, with the log on (it says when the page is ready) and a history to suggest from.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  XDG_CACHE_HOME="$work/cache" TARVO_PROGRAMDATA="$work/programdata"
config="$XDG_CONFIG_HOME/Dorvex/Tarvo"
mkdir -p "$HOME" "$config"
sed 's/<appLog usingLog="0"\/>/<appLog usingLog="1"\/>/' "$root/tests/unit/app/golden/default.setup" \
  >"$config/tarvo.setup"
page="file://$work/stanice.html"
cat >"$config/history.json" <<JSON
[{"url":"$page","title":"Stanice měření emisí – dnešní termíny","visitedAt":"2026-12-01T08:00:00.000Z","visitCount":6},
{"url":"https://www.stk.cz/seznam-stanic","title":"Seznam stanic technické kontroly","visitedAt":"2026-12-01T09:00:00.000Z","visitCount":3},
{"url":"https://www.stk.cz/stanice/praha-4","title":"Stanice Praha 4 – Modřany","visitedAt":"2026-12-01T10:00:00.000Z","visitCount":2}]
JSON
cat >"$work/stanice.html" <<'HTML'
<html><head><meta charset="utf-8"><title>Stanice měření emisí – dnešní termíny</title></head>
<body style="font-family: sans-serif; margin: 32px"><h1>Dnešní termíny</h1>
<p>8:00 Škoda Octavia · 8:40 Ford Transit · 9:20 Iveco Daily</p></body></html>
HTML

# No outside service is asked for anything.
export TARVO_MAKER_URL=http://127.0.0.1:9/ TARVO_PUBLIC_IP_URL=http://127.0.0.1:9/
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-background-networking --disable-component-update"
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
export EXE="$exe" PAGE="$page" OUT="$out" GRAB="$work/grab-screen"

xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -euo pipefail
  QT_QPA_PLATFORM=xcb "$EXE" --url="$PAGE" >"$TARVO_PROGRAMDATA.out" 2>&1 &
  pid=$!
  trap "kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true" EXIT
  log="$TARVO_PROGRAMDATA/Dorvex/Tarvo/Logs/Tarvo_PID_$pid.log"
  for _ in $(seq 600); do
    if grep -qs "PAGE_READY | URL=$PAGE" "$log"; then break; fi
    kill -0 $pid 2>/dev/null || { cat "$TARVO_PROGRAMDATA.out" >&2; exit 1; }
    sleep 0.1
  done
  grep -qs "PAGE_READY | URL=$PAGE" "$log" || { echo "screenshot: the page did not load" >&2; exit 1; }
  # The main window is the largest of the program on the screen.
  best=0 area=0
  for w in $(xdotool search --onlyvisible --pid $pid); do
    eval "$(xdotool getwindowgeometry --shell $w)"
    if [ $((WIDTH * HEIGHT)) -gt $area ]; then area=$((WIDTH * HEIGHT)) best=$w; fi
  done
  [ "$best" != 0 ] || { echo "screenshot: no window" >&2; exit 1; }
  eval "$(xdotool getwindowgeometry --shell $best)"
  # Keys go to the window under the pointer (no window manager): the address bar, then the text.
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
  sleep 1
  xdotool key ctrl+l
  sleep 1
  xdotool type --delay 120 "stanic"
  sleep 2
  "$GRAB" "$OUT" $X $Y $WIDTH $HEIGHT
'
echo "screenshot: $out"
