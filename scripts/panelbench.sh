#!/usr/bin/env bash
# The panel's cost per camera count: makes a Release build of its own (in
# build-bench/, or the folder named by MM_BUILD_DIR), then for 1, 2 and 8
# folder cameras lays out a temporary demo installation, starts the real
# monitor there on a virtual screen of the panel's size (Xvfb 1920x1080, on
# which the demo's regions lie on the cavities as taught) with mm_iosim
# pulsing the mold-open input (input 0)
# for 1 s every 3 s, lets it cycle, and prints per camera count: the peak
# resident memory of the monitor (VmHWM), the time from launch to
# "start-up step 100" and the moulding cycles seen.
#
#   scripts/panelbench.sh [--runs N] [--seconds S] [--counts "1 2 8"] [--no-build]
#
# --runs N      runs per camera count (default 3; the counts take turns, so
#               every round compares them under the same load); medians are
#               printed, and each run's figures before them
# --seconds S   seconds of cycling after start-up step 100 (default 30)
# --counts LIST camera counts (default "1 2 8")
# --no-build    use the programs already in the build folder
#
# The cameras are the demo's two folder cameras repeated with new serials.
# The monitor runs in a network namespace of its own (unshare -rn), so its
# fixed ports never meet a running demo; where that is not allowed, the HTTP
# API is switched off instead and the run says so. This is a benchmark, not
# a test: the figures depend on the machine and its load, printed with them.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
RUNS=3
SECONDS_CYCLING=30
COUNTS="1 2 8"
BUILD_IT=1
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) RUNS="$2"; shift 2 ;;
    --seconds) SECONDS_CYCLING="$2"; shift 2 ;;
    --counts) COUNTS="$2"; shift 2 ;;
    --no-build) BUILD_IT=0; shift ;;
    -h|--help) sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "panelbench: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done
case "$RUNS$SECONDS_CYCLING" in *[!0-9]*) echo "panelbench: --runs and --seconds take whole numbers" >&2; exit 2 ;; esac
for n in $COUNTS; do
  case "$n" in ''|*[!0-9]*) echo "panelbench: camera counts are 1 to 8, not $n" >&2; exit 2 ;; esac
  if [ "$n" -lt 1 ] || [ "$n" -gt 8 ]; then echo "panelbench: camera counts are 1 to 8, not $n" >&2; exit 2; fi
done

export MM_BUILD_DIR="${MM_BUILD_DIR:-$ROOT/build-bench}"
BUILD="$(cd "$ROOT" && mkdir -p "$MM_BUILD_DIR" && cd "$MM_BUILD_DIR" && pwd)"
if [ "$BUILD_IT" = 1 ]; then
  bash scripts/build.sh -DCMAKE_BUILD_TYPE=Release -DMM_BUILD_TESTS=OFF
fi
for p in mm_layout mm_demo_setup mm_iosim; do
  [ -x "$BUILD/bin/$p" ] || { echo "panelbench: $BUILD/bin/$p is missing; build first" >&2; exit 1; }
done

NETNS=(unshare -rn sh -c 'ip link set lo up && exec "$0" "$@"')
if ! "${NETNS[@]}" true 2>/dev/null; then
  NETNS=()
  echo "panelbench: no network namespace of its own here (unshare -rn); the HTTP API is switched off instead" >&2
fi

# shellcheck source=scripts/lib/started.sh
. "$ROOT/scripts/lib/started.sh"
# shellcheck source=scripts/lib/panelscreen.sh
. "$ROOT/scripts/lib/panelscreen.sh"
trap stop_started EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Seconds since the epoch of a glog line's stamp ("I20261214 19:45:00.123456 ...").
glog_time() {
  local stamp="$1"
  date -d "${stamp:1:4}-${stamp:5:2}-${stamp:7:2} ${stamp:10:15}" +%s.%N
}

# One run: prints "<peak kB> <seconds to step 100> <cycles>" or fails.
run_once() {
  local cameras="$1"
  WORK="$(mktemp -d /tmp/mm-panel-XXXXXX)"
  if ! "$BUILD/bin/mm_layout" "$WORK" "$BUILD" >"$WORK/setup.log" 2>&1 ||
    ! "$BUILD/bin/mm_demo_setup" "$WORK" "$BUILD" >>"$WORK/setup.log" 2>&1; then
    echo "panelbench: the installation could not be laid out:" >&2
    cat "$WORK/setup.log" >&2
    return 1
  fi
  {
    echo '{ "real": { "cameras": ['
    local c
    for ((c = 0; c < cameras; ++c)); do
      [ "$c" -gt 0 ] && echo ','
      printf '{ "serial": "PB%08d", "images": "foldercam/images/cam%d", "fps": 10, "secondsPerImage": 10 }' \
        "$((c + 1))" "$((c % 2))"
    done
    echo '] }, "simulated": { "cameras": [] } }'
  } >"$WORK/foldercam/cameras.json"
  if [ ${#NETNS[@]} -eq 0 ]; then
    sed -i 's/"device_workapifunc": true/"device_workapifunc": false/' "$WORK/cnt_net/config.json"
  fi
  local sysroot="$WORK/sysroot"
  mkdir -p "$sysroot/dev"
  "$BUILD/bin/mm_iosim" --link "$sysroot/dev/ttyS0" --pulse 0:3000:1000 --control "$WORK/iosim.sock" \
    </dev/null >"$WORK/iosim.log" 2>&1 &
  PIDS+=($!)
  local i
  for i in $(seq 100); do [ -L "$sysroot/dev/ttyS0" ] && break; sleep 0.05; done
  [ -L "$sysroot/dev/ttyS0" ] || { echo "panelbench: mm_iosim did not start ($WORK/iosim.log)" >&2; return 1; }

  start_panel_screen "$WORK/xvfb.log" || return 1
  local start monitor
  start="$EPOCHREALTIME"
  (cd "$WORK" && MM_SYSROOT="$sysroot" MM_DEMO=1 \
    QT_QPA_PLATFORM_PLUGIN_PATH=/opt/Qt5.15.7/plugins/platforms \
    exec "${NETNS[@]}" ./MoldMonitor </dev/null >"$WORK/monitor.out" 2>&1) &
  monitor=$!
  PIDS+=($monitor)

  # Start-up: wait for step 100 (at most 300 s).
  local line="" deadline=$((SECONDS + 300))
  while [ -z "$line" ]; do
    kill -0 "$monitor" 2>/dev/null || { echo "panelbench: the monitor ended during start-up ($WORK)" >&2; return 1; }
    [ "$SECONDS" -lt "$deadline" ] || { echo "panelbench: no start-up step 100 within 300 s" >&2; return 1; }
    sleep 0.05
    line="$(grep -h -m1 'start-up step 100' "$WORK"/cnt_net/workspace/log/LOG_*.log 2>/dev/null || true)"
  done
  local upAt startup
  upAt="$(glog_time "$line")"
  startup="$(awk -v a="$upAt" -v b="$start" 'BEGIN { printf "%.3f", a - b }')"

  sleep "$SECONDS_CYCLING"
  local peak
  peak="$(awk '/^VmHWM:/ {print $2}' "/proc/$monitor/status" 2>/dev/null || true)"
  [ -n "$peak" ] || { echo "panelbench: the monitor ended while cycling ($WORK)" >&2; return 1; }
  # Cycles seen: the counters of the first camera (written every cycle).
  local cycles
  cycles="$(sed -n 's/^list_allcyclenum=\([0-9]*\).*/\1/p' "$WORK/cnt_net/workspace/count.ini" 2>/dev/null | head -1)"
  stop_started
  printf '%s %.2f %s\n' "$peak" "$startup" "${cycles:-0}"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "panelbench: $RUNS run(s) per camera count, $SECONDS_CYCLING s of cycling each, counts: $COUNTS"
echo "panelbench: load at start $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores, build $BUILD"
declare -A PEAK START CYC
for ((r = 1; r <= RUNS; ++r)); do
  for n in $COUNTS; do
    RESULT="$(mktemp /tmp/mm-panel-result-XXXXXX)"
    if ! run_once "$n" >"$RESULT"; then
      echo "panelbench: run $r with $n camera(s) failed" >&2
      rm -f "$RESULT"
      exit 1
    fi
    read -r peak startup cycles <"$RESULT"
    rm -f "$RESULT"
    printf '  run %d, %d camera(s): peak %d MB, start-up %.2f s, %d cycles (load %s)\n' "$r" "$n" \
      "$((peak / 1024))" "$startup" "$cycles" "$(cut -d' ' -f1 /proc/loadavg)"
    PEAK[$n]+="$peak "
    START[$n]+="$startup "
    CYC[$n]+="$cycles "
  done
done
echo "panelbench: load at end $(cut -d' ' -f1-3 /proc/loadavg)"
echo
printf '| cameras | peak resident (VmHWM) | launch to "start-up step 100" | cycles seen |\n'
printf '|---|---|---|---|\n'
for n in $COUNTS; do
  pk="$(tr ' ' '\n' <<<"${PEAK[$n]}" | grep . | median)"
  st="$(tr ' ' '\n' <<<"${START[$n]}" | grep . | median)"
  cy="$(tr ' ' '\n' <<<"${CYC[$n]}" | grep . | median)"
  printf '| %d | %.0f MB | %.2f s | %s |\n' "$n" "$(awk -v k="$pk" 'BEGIN { print k / 1024 }')" "$st" "$cy"
done
