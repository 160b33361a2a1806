# Sourced by the benchmarks: a folder of their own ($ROOT, removed at exit), a local server with one
# page ($URL; PAGE_TEXT says whose), and the engine's and the program's environment pointed into
# $ROOT with its outside services nowhere.
ROOT=$(mktemp -d)
SERVER=
cleanup() {
  [ -n "$SERVER" ] && kill "$SERVER" 2>/dev/null
  rm -rf "$ROOT"
}
trap cleanup EXIT

mkdir -p "$ROOT/site"
printf '<!doctype html><html><head><title>Start</title></head><body><h1>Start</h1><p>%s</p></body></html>\n' \
  "$PAGE_TEXT" >"$ROOT/site/index.html"
python3 -u -m http.server --bind 127.0.0.1 --directory "$ROOT/site" 0 >"$ROOT/server.log" 2>&1 &
SERVER=$!
for _ in $(seq 100); do
  PORT=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$ROOT/server.log" | head -1)
  [ -n "$PORT" ] && break
  sleep 0.05
done
URL="http://127.0.0.1:$PORT/index.html"

export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu --disable-background-networking --disable-component-update}"
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export XDG_CONFIG_HOME="$ROOT/config" XDG_DATA_HOME="$ROOT/data" TARVO_PROGRAMDATA="$ROOT/programdata"
export TARVO_MAKER_URL=http://127.0.0.1:9/ TARVO_PUBLIC_IP_URL=http://127.0.0.1:9/
