#!/usr/bin/env bash
# Builds the program benchmark (Release) in build-bench and runs it on the large generated sets: start-up,
# whole loads (trace to /dev/null and to a pipe), save, the bulk tools and peak memory, each in fresh processes.
# Extra arguments go to the benchmark (for example --runs=3 or --only=load,edits).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake make g++ python3 qtbase5-dev qtbase5-dev-tools libbenchmark-dev
sets=build-bench/sets
if [ ! -f "$sets/set-100000.binary.plist" ]; then
    python3 scripts/make_large_sets.py "$sets"
fi
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_BENCHMARKS=ON -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target bench_editor
QT_QPA_PLATFORM=offscreen exec build-bench/tests/bench/bench_editor --sets="$sets" "$@"
