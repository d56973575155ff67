#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz, replays every target's inputs once, then fuzzes each.
#   scripts/fuzz.sh [SECONDS] [TARGET...]   replay, then fuzz each target (or only those named) for SECONDS
#                                           (default 20)
#   scripts/fuzz.sh --replay [TARGET...]    replay only: each seed, each kept regression and, where ../shared
#                                           is present, each real file of the target's format, run once under
#                                           the sanitizers; the same inputs give the same result on every run
# A crashing or leaking input lands in tests/fuzz/artifacts/<target>/; keep it (after the fix) in
# tests/fuzz/regressions/<target>/, which every run replays.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=20
replay_only=0
if [ "${1:-}" = --replay ]; then
    replay_only=1
    shift
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    seconds="$1"
    shift
fi
targets=("$@")
# llvm-14 brings the symbolizer: a leak or crash report names functions, not bare addresses
scripts/install-deps.sh cmake make clang libclang-rt-14-dev llvm-14 qtbase5-dev
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
if [ ! -x "$symbolizer" ]; then
    echo "fuzz: $symbolizer is missing (Debian's llvm-14 package): reports could not name their functions" >&2
    exit 1
fi
export ASAN_SYMBOLIZER_PATH="$symbolizer"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMORA_BUILD_FUZZERS=ON -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzzers
fuzz_dir=build-fuzz/tests/fuzz
shared=../shared

# The real files of ../shared that a target reads, one path a line (none when the folder is absent).
real_files() {
    local corpus="$shared/corpus" hosts="$shared/hosts"
    case "$1" in
    plist_xml | xml_scanner) [ -d "$corpus/real" ] && find "$corpus/real" -type f -name '*.plist' ;;
    plist_binary) [ -d "$corpus/real-binary" ] && find "$corpus/real-binary" -type f -name '*.plist' ;;
    load) [ -d "$corpus" ] && find "$corpus" -type f -name '*.plist' ;;
    expression_map) [ -d "$hosts" ] && find "$hosts" -type f -name '*.expressionmap' ;;
    keyswitch) [ -d "$hosts" ] && find "$hosts" -type f -name '*.keyswitch' ;;
    artmap) [ -d "$hosts" ] && find "$hosts" -type f -name '*.artmap' ;;
    reabank) [ -d "$hosts" ] && find "$hosts" -type f -name '*.reabank' ;;
    esac
    return 0
}

for exe in "$fuzz_dir"/fuzz_*; do
    [ -f "$exe" ] && [ -x "$exe" ] || continue
    name="${exe##*/fuzz_}"
    if [ ${#targets[@]} -gt 0 ] && [[ ! " ${targets[*]} " =~ " $name " ]]; then continue; fi
    corpus="$fuzz_dir/corpus/$name"
    mkdir -p "$corpus" "tests/fuzz/artifacts/$name"
    # the real files as seeds of their own: links, so nothing of ../shared is copied
    real="$fuzz_dir/real/$name"
    rm -rf "$real"
    mkdir -p "$real"
    while IFS= read -r file; do
        ln -s "$(realpath "$file")" "$real/$(printf '%s' "$file" | sha1sum | cut -c1-16)-${file##*/}"
    done < <(real_files "$name")
    # a whole load must stay small whatever a small file stands for: its limits are low
    rss_limit=2048
    malloc_limit=2048
    if [ "$name" = load ]; then
        rss_limit=1024
        malloc_limit=512
    fi
    limits=(-timeout=10 -rss_limit_mb="$rss_limit" -malloc_limit_mb="$malloc_limit")
    # the replay: every input run once, by name, so a leak is reported when the process ends
    replay=()
    for folder in "$fuzz_dir/seeds/$name" "tests/fuzz/regressions/$name" "$real"; do
        [ -d "$folder" ] || continue
        while IFS= read -r -d '' file; do replay+=("$file"); done < <(find -L "$folder" -type f -print0 | sort -z)
    done
    echo "== fuzz_$name: replaying ${#replay[@]} inputs"
    if [ ${#replay[@]} -gt 0 ]; then
        "$exe" "${limits[@]}" "${replay[@]}" >"$fuzz_dir/replay-$name.log" 2>&1 || {
            tail -n 60 "$fuzz_dir/replay-$name.log" >&2
            echo "fuzz: fuzz_$name fails on one of its kept inputs (log: $fuzz_dir/replay-$name.log)" >&2
            exit 1
        }
    fi
    [ "$replay_only" -eq 1 ] && continue
    options=("${limits[@]}" -max_total_time="$seconds" -max_len=65536 -artifact_prefix="tests/fuzz/artifacts/$name/")
    if [ -f "tests/fuzz/$name.dict" ]; then options+=(-dict="tests/fuzz/$name.dict"); fi
    inputs=("$corpus" "$fuzz_dir/seeds/$name" "$real")
    if [ -d "tests/fuzz/regressions/$name" ]; then inputs+=("tests/fuzz/regressions/$name"); fi
    echo "== fuzz_$name for ${seconds} s"
    "$exe" "${options[@]}" "${inputs[@]}"
done
