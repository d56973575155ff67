#!/usr/bin/env bash
# Builds Velmora (installing what it needs) and starts the editor.
#   scripts/run.sh [files...]          the Qt 5 build, in build/
#   scripts/run.sh --qt6 [files...]    the Qt 6 build, in build-run-qt6/
set -euo pipefail
cd "$(dirname "$0")/.."
qt=5
build=build
if [ "${1:-}" = "--qt6" ]; then
    qt=6
    build=build-run-qt6
    shift
fi
if [ "$qt" = 6 ]; then
    scripts/install-deps.sh cmake make g++ qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
else
    scripts/install-deps.sh cmake make g++ qtbase5-dev qtbase5-dev-tools
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_QT="$qt"
cmake --build "$build" -j"$(nproc)" --target velmora
exec "$build"/velmora "$@"
