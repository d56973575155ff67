#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each one for the given seconds (default 20).
# Usage: scripts/fuzz.sh [seconds]. A crashing input lands in tests/fuzz/artifacts/<target>/; keep it (after the
# fix) in tests/fuzz/regressions/<target>/, which every run replays and the test suite reads.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
scripts/install-deps.sh cmake make clang libclang-rt-14-dev qtbase5-dev
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMORA_BUILD_FUZZERS=ON -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzzers
fuzz_dir=build-fuzz/tests/fuzz
for exe in "$fuzz_dir"/fuzz_*; do
    [ -f "$exe" ] && [ -x "$exe" ] || continue
    name="${exe##*/fuzz_}"
    corpus="$fuzz_dir/corpus/$name"
    mkdir -p "$corpus" "tests/fuzz/artifacts/$name"
    inputs=("$corpus" "$fuzz_dir/seeds/$name")
    if [ -d "tests/fuzz/regressions/$name" ]; then inputs+=("tests/fuzz/regressions/$name"); fi
    # a whole load must stay small whatever a small file stands for: its limits are low
    rss_limit=2048
    malloc_limit=2048
    if [ "$name" = load ]; then
        rss_limit=1024
        malloc_limit=512
    fi
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb="$rss_limit" -malloc_limit_mb="$malloc_limit"
             -max_len=65536 -artifact_prefix="tests/fuzz/artifacts/$name/")
    if [ -f "tests/fuzz/$name.dict" ]; then options+=(-dict="tests/fuzz/$name.dict"); fi
    echo "== fuzz_$name for ${seconds} s"
    "$exe" "${options[@]}" "${inputs[@]}"
done
