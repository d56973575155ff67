#!/usr/bin/env bash
# Builds Velmora and its tests (installing what they need) and runs every test headless against Qt 5 and again
# against Qt 6, then once more (Qt 5) under the sanitizers.
#   scripts/test.sh           the full run: format check, every suite under Qt 5 (build-test) and under Qt 6
#                             (build-qt6, a Release build), the sanitizer pass, every fuzz target's kept inputs
#                             replayed and a short fuzz run of each
#   scripts/test.sh --quick   day-to-day: builds build-test (Qt 5) and runs the core and widget suites that are not
#                             labelled slow; no format check, Qt 6, sanitizer or fuzz pass
set -euo pipefail
cd "$(dirname "$0")/.."
quick=0
case "${1:-}" in
"") ;;
--quick) quick=1 ;;
*)
    echo "usage: scripts/test.sh [--quick]" >&2
    exit 2
    ;;
esac
scripts/install-deps.sh cmake make g++ python3 qtbase5-dev qtbase5-dev-tools libqt5test5 clang-format
# Qt 6: headers, tools and Qt Test (in qt6-base-dev on Debian 12), and the platform plugins (xcb for the real window)
scripts/install-deps.sh qt6-base-dev qt6-base-dev-tools libqt6test6 qt6-qpa-plugins
# the workflow file is read back as YAML; check's SARIF report is validated against its schema
scripts/install-deps.sh python3-yaml python3-jsonschema
# the bank host's own parser, the reference the banks we write are read back with, is Lua
scripts/install-deps.sh lua5.4
# diff's textconv round runs git in a throwaway repository
scripts/install-deps.sh git
export QT_QPA_PLATFORM=offscreen
if [ "$quick" -eq 1 ]; then
    cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DVELMORA_BUILD_TESTS=ON
    cmake --build build-test -j"$(nproc)"
    (cd build-test && ctest --output-on-failure -j"$(nproc)" -L 'core|gui' -LE slow)
    exit 0
fi
# the real-window test (X server, window manager, X tools, fonts) and the checks of the installed files
scripts/install-deps.sh xvfb jwm xdotool wmctrl x11-apps x11-utils fonts-dejavu-core desktop-file-utils appstream
# the keyboard maps rendered to images: rsvg-convert for SVG and PNG, headless chromium for the HTML page
scripts/install-deps.sh librsvg2-bin chromium
# the pre-commit hooks are run by the framework itself in a throwaway repository
scripts/install-deps.sh pre-commit git
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DVELMORA_BUILD_TESTS=ON
# unformatted code fails the run before anything is built
cmake --build build-test --target format-check
cmake --build build-test -j"$(nproc)"
(cd build-test && ctest --output-on-failure -j"$(nproc)")
# every suite again against Qt 6, as a Release build
cmake -S . -B build-qt6 -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=ON -DVELMORA_QT=6
cmake --build build-qt6 -j"$(nproc)"
(cd build-qt6 && ctest --output-on-failure -j"$(nproc)")
# the same suites again (Qt 5), built with the address, undefined-behaviour and leak sanitizers; any finding is fatal.
# llvm-14 brings the symbolizer, so a report names its functions
scripts/install-deps.sh llvm-14
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_BUILD_TESTS=ON -DVELMORA_SANITIZE=ON
cmake --build build-asan -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
# the reference cross-checks (every real map diffed, every bank read by the host's parser) test what a conversion
# means, not memory: the Qt 5 and Qt 6 passes run them, the fuzz replay reads the same real files sanitized
(cd build-asan && ctest --output-on-failure -j"$(nproc)" -LE reference)
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS ASAN_SYMBOLIZER_PATH
# every fuzz target replays its seeds, its kept regressions and the real files (the same result on every run),
# then fuzzes for a short while
scripts/fuzz.sh 15
