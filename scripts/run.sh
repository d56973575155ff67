#!/usr/bin/env bash
# Builds Velmora (installing what it needs) and starts the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake make g++ qtbase5-dev qtbase5-dev-tools
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target velmora
exec build/velmora "$@"
