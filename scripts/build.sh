#!/usr/bin/env bash
# Configures and builds in build/ (extra cmake arguments are passed on).
# The configure step runs only for a new build folder or other arguments;
# otherwise ninja reconfigures by itself when a CMakeLists.txt changed.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
args="-G Ninja $*"
if [ ! -f build/build.ninja ] || [ "$(cat build/.configure-args 2>/dev/null)" != "$args" ]; then
    cmake -S . -B build -G Ninja "$@" >/dev/null
    printf '%s' "$args" >build/.configure-args
fi
cmake --build build -j"$(nproc)"
