#!/usr/bin/env bash
# Configures and builds in build/, or in the folder named by MM_BUILD_DIR
# (extra cmake arguments are passed on). The configure step runs only for a
# new build folder or other arguments; otherwise ninja reconfigures by
# itself when a CMakeLists.txt changed. MM_JOBS sets the parallel jobs, MM_TARGETS
# (space-separated) builds only those targets.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${MM_BUILD_DIR:-build}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Sources that use a precompiled header are cached only with these.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
args="-G Ninja $*"
if [ ! -f "$BUILD_DIR/build.ninja" ] || [ "$(cat "$BUILD_DIR/.configure-args" 2>/dev/null)" != "$args" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja "$@" >/dev/null
    printf '%s' "$args" >"$BUILD_DIR/.configure-args"
fi
cmake --build "$BUILD_DIR" -j"${MM_JOBS:-$(nproc)}" ${MM_TARGETS:+--target $MM_TARGETS}
