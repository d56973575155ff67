#!/usr/bin/env bash
# Builds the format benchmarks (Release) in build-bench and runs them on large generated sets.
# Extra arguments go to the benchmark program (for example --benchmark_filter=write).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake make g++ python3 qtbase5-dev qtbase5-dev-tools libbenchmark-dev
sets=build-bench/sets
if [ ! -f "$sets/set-100000.binary.plist" ]; then
    python3 scripts/make_large_sets.py "$sets"
fi
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_BENCHMARKS=ON -DVELMORA_BUILD_TESTS=OFF
cmake --build build-bench -j"$(nproc)" --target bench_formats
exec build-bench/tests/bench/bench_formats --sets="$sets" "$@"
