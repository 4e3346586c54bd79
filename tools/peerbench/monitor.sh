#!/usr/bin/env bash
# The whole monitor under the hostile peers of hostile.py: for each row, lays
# out a demo installation in a temporary folder (two folder cameras cycling,
# mm_iosim pulsing the mold-open input for 1 s every 3 s), starts the monitor
# on a virtual screen of the panel's size (Xvfb 1920x1080, so the demo's
# regions lie on the cavities) in a private network namespace of its own (ip netns add, so its
# fixed ports meet nothing else), lets it run 40 s, then runs the row inside
# that namespace against it and ends it. relay_flood switches the peer link
# on and leaves its relay to the row.
#
#   tools/peerbench/monitor.sh <build dir> row ...
#
# The build folder needs MoldMonitor, mm_layout, mm_demo_setup, mm_iosim and
# the camera plug-ins (a Release build; -DMM_BUILD_TESTS=OFF is enough).
# Needs the right to make network namespaces (root).
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="$(cd "${1:?usage: monitor.sh <build dir> row ...}" && pwd)"
shift
WARMUP="${MM_PEERBENCH_WARMUP:-40}"
for p in MoldMonitor mm_layout mm_demo_setup mm_iosim; do
  [ -x "$BUILD/bin/$p" ] || { echo "monitor.sh: $BUILD/bin/$p is missing; build first" >&2; exit 1; }
done

NS="mm-peerbench-$$"
# shellcheck source=scripts/lib/started.sh
. "$HERE/../../scripts/lib/started.sh"
# shellcheck source=scripts/lib/panelscreen.sh
. "$HERE/../../scripts/lib/panelscreen.sh"
cleanup() {
  stop_started
  ip netns del "$NS" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

for row in "$@"; do
  WORK="$(mktemp -d /tmp/mm-peerbench-XXXXXX)"
  "$BUILD/bin/mm_layout" "$WORK" "$BUILD" >"$WORK/setup.log" 2>&1
  "$BUILD/bin/mm_demo_setup" "$WORK" "$BUILD" >>"$WORK/setup.log" 2>&1
  if [ "$row" = relay_flood ]; then
    sed -i 's/"device_worknetfunc": false/"device_worknetfunc": true/' "$WORK/cnt_net/config.json"
  fi
  sysroot="$WORK/sysroot"
  mkdir -p "$sysroot/dev"
  "$BUILD/bin/mm_iosim" --link "$sysroot/dev/ttyS0" --pulse 0:3000:1000 --control "$WORK/iosim.sock" \
    </dev/null >"$WORK/iosim.log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 100); do [ -L "$sysroot/dev/ttyS0" ] && break; sleep 0.05; done

  ip netns add "$NS"
  ip netns exec "$NS" ip link set lo up
  start_panel_screen "$WORK/xvfb.log"
  (cd "$WORK" && MM_SYSROOT="$sysroot" MM_DEMO=1 \
    QT_QPA_PLATFORM_PLUGIN_PATH=/opt/Qt5.15.7/plugins/platforms \
    exec ip netns exec "$NS" ./MoldMonitor </dev/null >"$WORK/monitor.out" 2>&1) &
  monitor=$!
  PIDS+=($monitor)
  deadline=$((SECONDS + 300))
  until grep -q 'start-up step 100' "$WORK"/cnt_net/workspace/log/LOG_*.log 2>/dev/null; do
    kill -0 "$monitor" 2>/dev/null || { echo "monitor.sh: the monitor ended during start-up ($WORK)" >&2; exit 1; }
    [ "$SECONDS" -lt "$deadline" ] || { echo "monitor.sh: no start-up step 100 within 300 s" >&2; exit 1; }
    sleep 0.1
  done
  sleep "$WARMUP"
  echo "monitor.sh: $row after ${WARMUP} s of cycling (load $(cut -d' ' -f1 /proc/loadavg))"
  ip netns exec "$NS" python3 "$HERE/hostile.py" --monitor="$monitor" "$row"
  kill -0 "$monitor" 2>/dev/null || echo "monitor.sh: the monitor ended during $row"
  cleanup
done
