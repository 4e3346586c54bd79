#!/usr/bin/env bash
# Runs one test program on a virtual screen of the panel's size
# (1920x1080) instead of the small offscreen screen of the other tests:
# starts Xvfb on a free display (Xvfb picks it and writes its number to
# fd 3), runs the command there with the X11 platform and ends Xvfb.
# Usage: on-panel-screen.sh <program> [arguments]
set -euo pipefail
tmp="$(mktemp -d)"
xvfb=""
finish() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap finish EXIT
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$tmp/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$tmp/display" ]; then
  echo "on-panel-screen: Xvfb did not start:" >&2
  cat "$tmp/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(tr -d '[:space:]' <"$tmp/display")"
export QT_QPA_PLATFORM=xcb
export MM_EXPECT_SCREEN=1920x1080
"$@"
