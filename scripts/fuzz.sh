#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz (clang with libFuzzer, ASan and
# UBSan, in build-fuzz/ or MM_BUILD_DIR) and runs every target, or the ones
# named, for SECONDS each (default 60), MM_FUZZ_JOBS targets at once
# (default 3).
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# Each target starts from its seed corpus tests/fuzz/corpus/<target>/; what
# it learns goes to build-fuzz/fuzz-corpus/<target>/ (the seeds stay small),
# and every crashing input is kept in tests/fuzz/crashers/<target>/. The
# normal test run replays both folders. Logs: build-fuzz/fuzz-logs/.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-60}"
shift || true
BUILD_DIR="${MM_BUILD_DIR:-build-fuzz}"
if ! command -v clang++ >/dev/null; then
    echo "scripts/fuzz.sh needs clang with libFuzzer (Debian package clang)" >&2
    exit 1
fi
export CC=clang CXX=clang++
MM_BUILD_DIR="$BUILD_DIR" MM_TARGETS=mm_fuzz_all MM_JOBS="${MM_JOBS:-3}" bash scripts/build.sh -DMM_FUZZ=ON
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    mapfile -t targets < <(sed -n 's/^mm_fuzz(\([a-z0-9_]*\).*/\1/p' tests/fuzz/CMakeLists.txt)
fi
mkdir -p "$BUILD_DIR/fuzz-logs"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# These targets feed files to Qt's JSON parser, which leaks what a repeated
# key replaces (see tests/lsan.supp). Matching that suppression needs the slow
# unwinder, which would slow the fuzzing down many times: they fuzz without
# leak checks, and the test run replays their corpora with them.
NO_LEAK_CHECK=" countjson statsday paramjson configjson foldercam "
run_one() {
    local t="$1"
    # Absolute paths: a target's set-up may change its working directory.
    local log="$BUILD_DIR/fuzz-logs/$t.log"
    local dirs=("$BUILD_ABS/fuzz-corpus/$t" "$PWD/tests/fuzz/corpus/$t")
    local leaks=1
    [[ "$NO_LEAK_CHECK" == *" $t "* ]] && leaks=0
    mkdir -p "${dirs[@]}" "tests/fuzz/crashers/$t"
    if ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=$leaks" "$BUILD_DIR/bin/fuzz_$t" -max_total_time="$SECONDS_EACH" \
        -timeout=30 -rss_limit_mb=3072 -max_len=8192 -detect_leaks=$leaks -print_final_stats=1 \
        -artifact_prefix="$PWD/tests/fuzz/crashers/$t/" "${dirs[@]}" >"$log" 2>&1; then
        echo "$t: no finding in ${SECONDS_EACH}s ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs)"
    else
        echo "$t: FINDING, see $log and tests/fuzz/crashers/$t/"
        return 1
    fi
}
export -f run_one
BUILD_ABS="$(cd "$BUILD_DIR" && pwd)"
export BUILD_DIR BUILD_ABS SECONDS_EACH NO_LEAK_CHECK
status=0
printf '%s\n' "${targets[@]}" | xargs -P "${MM_FUZZ_JOBS:-3}" -I{} bash -c 'run_one {}' || status=1
exit $status
