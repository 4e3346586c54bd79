#!/usr/bin/env bash
# Installs what is missing, checks the layers and the formatting, builds with
# the sanitizers (warnings are errors) and runs every test with leak detection.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/check-layers.sh
bash scripts/check-layers.sh --self-test
bash scripts/format.sh --check
bash scripts/build.sh -DMM_SANITIZE=ON -DMM_WERROR=ON -DMM_SHARED_LIBS=ON
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build -j"$(nproc)" --output-on-failure "$@"
