#!/usr/bin/env bash
# Builds the Debian package (installing what it needs): build-package/velmora_<version>_<arch>.deb.
# Install it with: sudo apt-get install ./build-package/velmora_*.deb   Remove it with: sudo apt-get remove velmora
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}
# dpkg-shlibdeps (dpkg-dev) and file work out the package's dependencies from the executable
scripts/install-deps.sh cmake make g++ qtbase5-dev qtbase5-dev-tools dpkg-dev file
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DVELMORA_BUILD_TESTS=OFF
# everything the package installs: velmora, velmora-cli and its manual
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G DEB)
ls -1 "$build"/velmora_*.deb
