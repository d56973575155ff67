#!/usr/bin/env bash
# Builds Velmora and its tests (installing what they need) and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake make g++ python3 qtbase5-dev qtbase5-dev-tools libqt5test5
# the real-window test (X server, window manager, X tools, fonts) and the checks of the installed files
scripts/install-deps.sh xvfb jwm xdotool wmctrl x11-apps x11-utils fonts-dejavu-core desktop-file-utils appstream
export QT_QPA_PLATFORM=offscreen
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DVELMORA_BUILD_TESTS=ON
cmake --build build-test -j"$(nproc)"
cd build-test
ctest --output-on-failure -j"$(nproc)"
cd ..
# a short run of every fuzz target is part of the tests
scripts/fuzz.sh 15
