#!/usr/bin/env bash
# Holds every #include under src/ against the layers of src/CMakeLists.txt:
# a file in src/<A>/ may include "<B>/..." only when B comes before A in
# MM_LAYERS and src/<A>/CMakeLists.txt names B under DEPS. Prints each
# offending file and line and exits 1; exits 0 when all is well.
#   scripts/check-layers.sh [source root]     (default: the checkout's src/)
#   scripts/check-layers.sh --self-test       plants a wrong-way include in a copy and expects a failure
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

if [ "${1:-}" = "--self-test" ]; then
    tmp="$(mktemp -d)"
    trap 'rm -rf "$tmp"' EXIT
    cp -r "$here/../src" "$tmp/src"
    if ! "$0" "$tmp/src" >/dev/null; then
        echo "check-layers self-test: the unchanged tree already fails" >&2
        exit 1
    fi
    # core may not look up at the main window.
    printf '#include "monitor/mojuwizard.h"\n' >>"$tmp/src/core/main.cpp"
    if out="$("$0" "$tmp/src")"; then
        echo "check-layers self-test: a planted wrong-way include was not found" >&2
        exit 1
    fi
    case "$out" in
        *"core/main.cpp:"*"monitor/mojuwizard.h"*) ;;
        *) echo "check-layers self-test: the report does not name the planted include: $out" >&2; exit 1 ;;
    esac
    # A folder later in the order but not named under DEPS fails too.
    cp "$here/../src/core/main.cpp" "$tmp/src/core/main.cpp"
    printf '#include "net/network.h"\n' >>"$tmp/src/widgets/edit.cpp"
    if "$0" "$tmp/src" >/dev/null; then
        echo "check-layers self-test: an include of a folder missing from DEPS was not found" >&2
        exit 1
    fi
    echo "check-layers self-test: passed"
    exit 0
fi

src="${1:-$here/../src}"
layers="$(sed -n 's/^set(MM_LAYERS \(.*\))$/\1/p' "$src/CMakeLists.txt")"
if [ -z "$layers" ]; then
    echo "check-layers: no MM_LAYERS line in $src/CMakeLists.txt" >&2
    exit 2
fi
# The rank of each folder in the layer order, looked up without a subshell:
# the loop below reads every #include of the tree.
declare -A rank_of=()
i=0
for l in $layers; do
    rank_of[$l]=$i
    i=$((i + 1))
done
# The folders a folder names under DEPS (the words after DEPS up to the next keyword).
deps_of() {
    local file="$src/$1/CMakeLists.txt"
    [ -f "$file" ] || return 0
    tr '\n' ' ' <"$file" | sed -n 's/.*DEPS \(.*\)/\1/p' | sed 's/ \(LIBS\|SOURCES\)\b.*//; s/)//'
}

status=0
include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"/]*)/'
for dir in "$src"/*/; do
    own="$(basename "$dir")"
    own_rank="${rank_of[$own]:--1}"
    if [ "$own_rank" -lt 0 ]; then
        echo "src/$own: folder not in MM_LAYERS"
        status=1
        continue
    fi
    deps=" $(deps_of "$own") "
    while IFS=: read -r file line text; do
        [[ "$text" =~ $include_re ]] || continue
        target="${BASH_REMATCH[1]}"
        [ "$target" != "$own" ] || continue
        [ -d "$src/$target" ] || continue
        rel="src/${file#"$src"/}"
        target_rank="${rank_of[$target]:--1}"
        if [ "$target_rank" -lt 0 ] || [ "$target_rank" -gt "$own_rank" ]; then
            echo "$rel:$line: wrong-way include of $target (layer order: $layers):$text"
            status=1
        elif [[ "$deps" != *" $target "* ]]; then
            echo "$rel:$line: includes $target, which src/$own/CMakeLists.txt does not name under DEPS:$text"
            status=1
        fi
    done < <(grep -rn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$dir" || true)
done
exit "$status"
