#!/usr/bin/env bash
# The whole monitor through a plant's faults: power lost at any moment, a
# camera lost mid-cycle read through every result channel, a USB stick
# through a day, subscribers that are gone. Runs the rows of faultbench.py
# (the rows, their checks and their figures are described there) in a
# network namespace of its own, with a mount namespace of its own where it
# may have one; each launch of the monitor gets a virtual screen of the
# panel's size (Xvfb 1920x1080), so the demo's regions lie on the cavities
# as taught.
#
#   tools/faultbench/faultbench.sh <build dir> row [N] [row [N] ...]
#
#   rows: kill_sweep [N]          N kills (default 40)
#         channel_agreement [N]   N cycles (default 60)
#         usb_day                 needs a mount namespace of its own
#         subscribers_gone
#
# The build folder needs MoldMonitor, mm_layout, mm_demo_setup, mm_iosim and
# the camera plug-ins: a Release build (-DMM_BUILD_TESTS=OFF is enough) or
# the sanitized test build (then leaks, overflows and undefined behaviour end
# the monitor, and the bench names it). Needs Xvfb and, for the rows that
# fake the clock, libfaketime (scripts/deps.sh installs both).
#
# Namespaces: as root it makes a network and a mount namespace of its own
# (unshare); elsewhere it asks for a user namespace to make them in. Where no
# network namespace can be made it ends with 77 (skipped, as CTest counts
# it); where no mount namespace can be, usb_day is skipped and says so.
# Ends 0 when every check of every row held, 1 when one failed, 2 for a
# wrong call or a row that could not run. The installations and logs stay in
# the /tmp/mm-faultbench-* folder it names when a check failed (unless
# MM_FAULTBENCH_DROP is set: then, in a mount namespace, they live in a
# tmpfs of its own that goes with it, also when the bench is killed).
# MM_FAULTBENCH_SEED picks another mix of moments and pictures (default 83).
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
[ $# -ge 2 ] || { sed -n '11,16p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
BUILD="$(cd "$1" && pwd)"
shift
for p in MoldMonitor mm_layout mm_demo_setup mm_iosim; do
  [ -x "$BUILD/bin/$p" ] || { echo "faultbench: $BUILD/bin/$p is missing; build first" >&2; exit 2; }
done

if [ -z "${MM_FAULTBENCH_INSIDE:-}" ]; then
  export MM_FAULTBENCH_INSIDE=1
  for way in "unshare --net --mount --propagation private" "unshare --user --map-root-user --net --mount --propagation private"; do
    # shellcheck disable=SC2086
    if $way true 2>/dev/null; then
      # shellcheck disable=SC2086
      MM_FAULTBENCH_MOUNTS=1 exec $way bash "$0" "$BUILD" "$@"
    fi
  done
  for way in "unshare --net" "unshare --user --map-root-user --net"; do
    # shellcheck disable=SC2086
    if $way true 2>/dev/null; then
      # shellcheck disable=SC2086
      MM_FAULTBENCH_MOUNTS=0 exec $way bash "$0" "$BUILD" "$@"
    fi
  done
  echo "faultbench: skipped: no network namespace can be made here (unshare --net, as root or in a user namespace)" >&2
  exit 77
fi

ip link set lo up
# shellcheck source=scripts/lib/started.sh
. "$ROOT/scripts/lib/started.sh"
finish() {
  local tmpfs="$TMPFS"
  [ -z "$tmpfs" ] || WORK=""
  stop_started
  [ -z "$tmpfs" ] || { umount "$tmpfs" && rmdir "$tmpfs"; }
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
WORK="$(mktemp -d /tmp/mm-faultbench-XXXXXX)"
TMPFS=""
# What is not kept lives in a tmpfs of the bench's own mount namespace: it
# goes with the namespace, also when the bench is killed (a test's time-out).
if [ "$MM_FAULTBENCH_MOUNTS" = 1 ] && [ -n "${MM_FAULTBENCH_DROP:-}" ] &&
  mount -t tmpfs faultbench "$WORK" 2>/dev/null; then
  TMPFS="$WORK"
fi
# In the background, so that a TERM or INT reaches the rows (stop_started
# ends them, and they end the monitor and the board they started).
python3 "$HERE/faultbench.py" --build "$BUILD" --work "$WORK" "$@" &
PIDS+=($!)
status=0
wait "$!" || status=$?
if [ "$status" -ne 0 ] && [ -z "${MM_FAULTBENCH_DROP:-}" ]; then
  echo "faultbench: the installations and the monitor's logs are kept in $WORK"
  WORK=""
fi
exit "$status"
