#!/usr/bin/env bash
# Installs what is missing, makes a Release build of its own in build-demo/,
# lays out a demo installation in build-demo/demo/ and starts the monitor
# there. Without a DISPLAY it runs under Xvfb (1920x1080, on a free display
# that Xvfb picks) and saves a screenshot to build-demo/demo/screen.png
# every 5 s.
#
# MM_DEMO_LANGUAGE=zh|en|tw|ja stores the panel's language in the demo
# installation before the monitor starts (unset: as it is, Chinese at first).
#
# The demo plays what the panel does: commands that would change this
# machine are only recorded, but a recorded restart ends the monitor with
# status 40 and this script starts it again; a recorded power-off (status
# 41) ends the demo. Stop it with Ctrl+C or "kill <pid of this script>".
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
bash scripts/deps.sh
export MM_BUILD_DIR="$ROOT/build-demo"
bash scripts/build.sh -DCMAKE_BUILD_TYPE=Release -DMM_BUILD_TESTS=OFF
BUILD="$MM_BUILD_DIR"
DEMO="$BUILD/demo"
mkdir -p "$DEMO"
"$BUILD/bin/mm_layout" "$DEMO" "$BUILD"
LANGUAGE_ARGS=()
[ -n "${MM_DEMO_LANGUAGE:-}" ] && LANGUAGE_ARGS=(--language "$MM_DEMO_LANGUAGE")
"$BUILD/bin/mm_demo_setup" "$DEMO" "$BUILD" "${LANGUAGE_ARGS[@]}"
cd "$DEMO"
export MM_SYSROOT="$DEMO/sysroot"
export MM_DEMO=1
# The start-up compares this with the panel's platform plug-in folder; the
# demo sets it so that the start does not wait for a network-card script.
export QT_QPA_PLATFORM_PLUGIN_PATH=/opt/Qt5.15.7/plugins/platforms

PIDS=()
MONITOR=""
cleanup() {
  trap - EXIT INT TERM HUP
  [ -n "$MONITOR" ] && kill "$MONITOR" 2>/dev/null && wait "$MONITOR" 2>/dev/null
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

[ -x "$DEMO/demo-peers.sh" ] && { "$DEMO/demo-peers.sh" & PIDS+=($!); }
# Stand-in IO board on the port the monitor opens (parameter isCom, 0 by
# default): the mold-open input (input 0) pulses for 1 s every 6 s.
IOSIM_PORT="${IOSIM_PORT:-0}"
mkdir -p "$MM_SYSROOT/dev"
"$BUILD/bin/mm_iosim" --link "$MM_SYSROOT/dev/ttyS$IOSIM_PORT" --pulse 0:6000:1000 \
  --control "$DEMO/iosim.sock" </dev/null >"$DEMO/iosim.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 50); do [ -L "$MM_SYSROOT/dev/ttyS$IOSIM_PORT" ] && break; sleep 0.1; done

# Stand-in relay of the peer link on 127.0.0.1:10431 (the monitor only
# records its own start of the relay here); it keeps the shared screen frame.
"$BUILD/bin/mm_peerrelay" "$DEMO/cnt_net/config.json" --snapshot "$DEMO/peer-frame.png" \
  </dev/null >"$DEMO/peerrelay.log" 2>&1 &
PIDS+=($!)

SCREEN=""
if [ -z "${DISPLAY:-}" ]; then
  # Xvfb chooses a free display itself and writes its number to fd 3.
  rm -f "$DEMO/xvfb.display"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$DEMO/xvfb.display" >"$DEMO/xvfb.log" 2>&1 &
  XVFB=$!
  PIDS+=($XVFB)
  for _ in $(seq 100); do
    [ -s "$DEMO/xvfb.display" ] && break
    kill -0 "$XVFB" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$DEMO/xvfb.display" ] || ! kill -0 "$XVFB" 2>/dev/null; then
    echo "demo: Xvfb could not start a virtual screen; its messages are in $DEMO/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(tr -d '[:space:]' <"$DEMO/xvfb.display")"
  SCREEN="$DEMO/screen.png"
  ( while sleep 5; do
      import -window root "png:$SCREEN.tmp" 2>/dev/null && mv -f "$SCREEN.tmp" "$SCREEN"
    done ) &
  PIDS+=($!)
fi

echo "demo installation: $DEMO"
if [ -n "$SCREEN" ]; then
  echo "virtual screen:    $DISPLAY (screenshot every 5 s: $SCREEN)"
  echo "touch a box's OK:  DISPLAY=$DISPLAY xdotool mousemove 960 640 click 1"
else
  echo "screen:            $DISPLAY"
fi
echo "monitor logs:      $DEMO/cnt_net/workspace/log/ (recorded commands: grep 'command recorded' there)"
echo "IO board log:      $DEMO/iosim.log"
echo "peer relay log:    $DEMO/peerrelay.log (shared frame: $DEMO/peer-frame.png)"
echo "stop the demo:     Ctrl+C, or kill $$"

# A restart of the machine (status 40) starts the monitor again; a
# power-off (41) or any other end of the monitor ends the demo.
while true; do
  "$DEMO/MoldMonitor" "$@" &
  MONITOR=$!
  status=0
  wait "$MONITOR" || status=$?
  MONITOR=""
  case "$status" in
    40) echo "demo: the monitor restarted the machine; starting it again" ;;
    41) echo "demo: the monitor powered the machine off; the demo ends"; exit 0 ;;
    *) echo "demo: the monitor ended with status $status; the demo ends"; exit "$status" ;;
  esac
done
