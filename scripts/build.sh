#!/usr/bin/env bash
# Configures and builds in build/ (extra cmake arguments are passed on).
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja "$@" >/dev/null
cmake --build build -j"$(nproc)"
