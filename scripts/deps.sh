#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# Idempotent and quiet when everything is already there. While another
# install holds the package manager's lock, waits for it (at most
# MM_APT_LOCK_WAIT seconds, 600 by default) instead of failing at once.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang-format lld
  qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libqt5websockets5-dev qttools5-dev qttools5-dev-tools
  libopencv-dev libdlib-dev libgoogle-glog-dev
  libsodium-dev libdlib-data libmodbus-dev iproute2 unzip xz-utils
  xvfb xauth x11-apps xdotool imagemagick fonts-wqy-microhei curl sqlite3 faketime
)
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  WAIT="${MM_APT_LOCK_WAIT:-600}"
  # apt waits for the dpkg lock itself with DPkg::Lock::Timeout; the lock of
  # the package lists ("apt-get update") is waited for here.
  LISTS_LOCK=/var/lib/apt/lists/lock
  waited=0
  while [ -e "$LISTS_LOCK" ] && command -v fuser >/dev/null && $SUDO fuser "$LISTS_LOCK" >/dev/null 2>&1; do
    if [ "$waited" -ge "$WAIT" ]; then
      echo "deps: another package install still holds $LISTS_LOCK after ${WAIT}s; try again when it has finished" >&2
      exit 1
    fi
    [ "$waited" -eq 0 ] && echo "deps: waiting for another package install to finish (at most ${WAIT}s)"
    sleep 5
    waited=$((waited + 5))
  done
  APT=(apt-get -o "DPkg::Lock::Timeout=$WAIT")
  $SUDO "${APT[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO "${APT[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
