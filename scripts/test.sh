#!/usr/bin/env bash
# Builds Velmora and its tests (installing what they need) and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake make g++ python3 qtbase5-dev qtbase5-dev-tools libqt5test5
export QT_QPA_PLATFORM=offscreen
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DVELMORA_BUILD_TESTS=ON
cmake --build build-test -j"$(nproc)"
cd build-test
ctest --output-on-failure -j"$(nproc)"
