#!/usr/bin/env bash
# Installs what is missing, builds, lays out a demo installation in
# build/demo/ and starts the monitor there. Without a DISPLAY it runs under
# Xvfb at 1920x1080 and saves a screenshot to build/demo/screen.png every 5 s.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
# The build may carry the sanitizers (scripts/test.sh turns them on); the
# program keeps its singletons until exit on purpose.
export ASAN_OPTIONS=detect_leaks=0
DEMO="$PWD/build/demo"
mkdir -p "$DEMO"
build/bin/mm_layout "$DEMO" "$PWD/build"
[ -x build/bin/mm_demo_setup ] && build/bin/mm_demo_setup "$DEMO" "$PWD/build"
cd "$DEMO"
export MM_SYSROOT="$DEMO/sysroot"
# The start-up compares this with the panel's platform plug-in folder; the
# demo sets it so that the start does not wait for a network-card script.
export QT_QPA_PLATFORM_PLUGIN_PATH=/opt/Qt5.15.7/plugins/platforms
PIDS=()
cleanup() { for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
[ -x "$DEMO/demo-peers.sh" ] && { "$DEMO/demo-peers.sh" & PIDS+=($!); }
# Stand-in IO board on the port the monitor opens (parameter isCom, 0 by
# default): the mold-open input (input 0) pulses for 1 s every 6 s.
IOSIM_PORT="${IOSIM_PORT:-0}"
mkdir -p "$MM_SYSROOT/dev"
"$DEMO/../bin/mm_iosim" --link "$MM_SYSROOT/dev/ttyS$IOSIM_PORT" --pulse 0:6000:1000 \
  --control "$DEMO/iosim.sock" </dev/null >"$DEMO/iosim.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 50); do [ -L "$MM_SYSROOT/dev/ttyS$IOSIM_PORT" ] && break; sleep 0.1; done
if [ -z "${DISPLAY:-}" ]; then
  Xvfb :77 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  PIDS+=($!)
  export DISPLAY=:77
  sleep 1
  ( while sleep 5; do
      import -window root "png:$DEMO/screen.png.tmp" 2>/dev/null && mv -f "$DEMO/screen.png.tmp" "$DEMO/screen.png"
    done ) &
  PIDS+=($!)
fi
echo "demo installation: $DEMO"
./MoldMonitor "$@"
