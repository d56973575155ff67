#!/usr/bin/env bash
# Measures velmora-cli check side by side with Python's plistlib: the 10,000-articulation set (check against
# plistlib's parse of the same file alone), and a folder of 1,000 real-size sets. Release build in build-bench.
# Each figure is the best of RUNS runs (default 5): wall-clock seconds and user CPU seconds, from /usr/bin/time.
# usage: scripts/bench_cli.sh [CORPUS_DIR]   (default ../shared/corpus: its real/ and real-binary/ sets)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake make g++ python3 qtbase5-dev qtbase5-dev-tools time
corpus=${1:-../shared/corpus}
runs=${RUNS:-5}
sets=build-bench/sets
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j2 --target velmora-cli >/dev/null
cli=build-bench/velmora-cli
if [ ! -f "$sets/set-10000.xml.plist" ]; then
    python3 scripts/make_large_sets.py "$sets" 10000
fi

# 1,000 real sets, both forms, copied round-robin into a scratch folder outside the project
folder=$(mktemp -d "${TMPDIR:-/tmp}/velmora-bench.XXXXXX")
trap 'rm -rf "$folder" "$folder.time"' EXIT
python3 - "$corpus" "$folder" <<'EOF'
import glob, os, shutil, sys
corpus, folder = sys.argv[1], sys.argv[2]
sources = sorted(glob.glob(os.path.join(corpus, "real", "*.plist")) +
                 glob.glob(os.path.join(corpus, "real-binary", "*.plist")))
if not sources:
    sys.exit(f"no sets under {corpus}/real and {corpus}/real-binary")
for i in range(1000):
    sub = os.path.join(folder, f"group-{i // 100:02d}")
    os.makedirs(sub, exist_ok=True)
    shutil.copy(sources[i % len(sources)], os.path.join(sub, f"set-{i:04d}.plist"))
EOF

# best_of LABEL COMMAND...: runs the command RUNS times, prints the best wall-clock and user CPU seconds
best_of() {
    local label=$1
    shift
    local best_wall="" best_user=""
    for _ in $(seq "$runs"); do
        /usr/bin/time -f '%e %U' -o "$folder.time" "$@" >/dev/null 2>&1 || true
        local out
        out=$(tail -1 "$folder.time")
        local wall=${out% *} user=${out#* }
        if [ -z "$best_wall" ] || awk "BEGIN{exit !($wall < $best_wall)}"; then best_wall=$wall; fi
        if [ -z "$best_user" ] || awk "BEGIN{exit !($user < $best_user)}"; then best_user=$user; fi
    done
    printf '%-52s %6.2f s wall  %6.2f s user\n' "$label" "$best_wall" "$best_user"
}

echo "best of $runs runs on $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for form in xml binary; do
    file=$sets/set-10000.$form.plist
    best_of "plistlib.load, 10,000 articulations ($form)" python3 -c \
        'import plistlib, sys; plistlib.load(open(sys.argv[1], "rb"))' "$file"
    best_of "velmora-cli check, 10,000 articulations ($form)" "$cli" check "$file"
done
best_of "velmora-cli check, folder of 1,000 real sets" "$cli" check "$folder"
best_of "velmora-cli check --format json, same folder" "$cli" check --format json "$folder"
