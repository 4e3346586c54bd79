#!/usr/bin/env bash
# Applies .clang-format to every C++ file of the project.
#   scripts/format.sh           rewrites the files in place
#   scripts/format.sh --check   changes nothing; lists the files that drift and exits 1
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' 2>/dev/null || find src app plugins tools tests -name '*.cpp' -o -name '*.h')
if [ "${1:-}" = "--check" ]; then
    drift=()
    for f in "${files[@]}"; do
        [ -f "$f" ] || continue
        if ! clang-format --style=file "$f" | cmp -s - "$f"; then
            drift+=("$f")
        fi
    done
    if [ ${#drift[@]} -gt 0 ]; then
        echo "not formatted (run scripts/format.sh):" >&2
        printf '  %s\n' "${drift[@]}" >&2
        exit 1
    fi
    exit 0
fi
clang-format --style=file -i "${files[@]}"
