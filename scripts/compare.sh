#!/usr/bin/env bash
# Times our readers and writer beside Python's plistlib and libplist (in-process and plistutil) on the large
# generated sets: installs what it needs, builds in build-bench (Release), then runs scripts/compare.py.
# Extra arguments go to compare.py (for example --runs 3 --sizes 1000,10000).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake make g++ gcc pkg-config python3 qtbase5-dev qtbase5-dev-tools libbenchmark-dev \
    libplist-dev libplist-utils
sets=build-bench/sets
if [ ! -f "$sets/set-100000.binary.plist" ]; then
    python3 scripts/make_large_sets.py "$sets"
fi
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_BENCHMARKS=ON -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target plist_tool
# the libplist driver is plain C against Debian's libplist
cc -O2 -Wall -Wextra -o build-bench/libplist_driver tests/bench/libplist_driver.c $(pkg-config --cflags --libs libplist-2.0)
exec python3 scripts/compare.py --sets "$sets" --tool build-bench/tests/bench/plist_tool \
    --libplist build-bench/libplist_driver "$@"
