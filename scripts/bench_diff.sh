#!/usr/bin/env bash
# Measures velmora-cli diff side by side with Python's plistlib: two versions of the 10,000-articulation set
# (the second with rows renamed, changed, moved, removed and added), in both forms, against plistlib's parse of
# one of them alone. Release build in build-bench. Each figure is the best of RUNS runs (default 5): wall-clock
# and user CPU seconds, from /usr/bin/time.
# usage: scripts/bench_diff.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake make g++ python3 qtbase5-dev qtbase5-dev-tools time
runs=${RUNS:-5}
sets=build-bench/sets
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j2 --target velmora-cli >/dev/null
cli=build-bench/velmora-cli
if [ ! -f "$sets/set-10000.xml.plist" ]; then
    python3 scripts/make_large_sets.py "$sets" 10000
fi
if [ ! -f "$sets/set-10000-changed.xml.plist" ]; then
    python3 - "$sets" <<'EOF'
import os, plistlib, random, sys
folder = sys.argv[1]
with open(os.path.join(folder, "set-10000.xml.plist"), "rb") as f:
    document = plistlib.load(f)
rng = random.Random(27)
rows = document["Articulations"]
for row in rng.sample(rows, 200):
    row["Name"] += " (new)"
for row in rng.sample(rows, 200):
    row["Output"][0]["MB1"] = (row["Output"][0].get("MB1", 0) + 1) % 128
for _ in range(100):
    rows.insert(rng.randrange(len(rows)), rows.pop(rng.randrange(len(rows))))
for _ in range(100):
    rows.pop(rng.randrange(len(rows)))
for i in range(100):
    rows.insert(rng.randrange(len(rows)), {"ArticulationID": 20001 + i, "ID": 30001 + i, "Name": f"Added {i}",
                                           "Output": [{"Status": "Note On", "MB1": i}]})
for form, fmt in (("xml", plistlib.FMT_XML), ("binary", plistlib.FMT_BINARY)):
    with open(os.path.join(folder, f"set-10000-changed.{form}.plist"), "wb") as f:
        plistlib.dump(document, f, fmt=fmt, sort_keys=True)
EOF
fi
timing=$(mktemp "${TMPDIR:-/tmp}/velmora-bench.XXXXXX")
trap 'rm -f "$timing"' EXIT

# best_of LABEL COMMAND...: runs the command RUNS times, prints the best wall-clock and user CPU seconds
best_of() {
    local label=$1
    shift
    local best_wall="" best_user=""
    for _ in $(seq "$runs"); do
        /usr/bin/time -f '%e %U' -o "$timing" "$@" >/dev/null 2>&1 || true
        local out
        out=$(tail -1 "$timing")
        local wall=${out% *} user=${out#* }
        if [ -z "$best_wall" ] || awk "BEGIN{exit !($wall < $best_wall)}"; then best_wall=$wall; fi
        if [ -z "$best_user" ] || awk "BEGIN{exit !($user < $best_user)}"; then best_user=$user; fi
    done
    printf '%-56s %6.2f s wall  %6.2f s user\n' "$label" "$best_wall" "$best_user"
}

echo "best of $runs runs on $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "changes found: $("$cli" diff --stat "$sets/set-10000.xml.plist" "$sets/set-10000-changed.xml.plist" || true)"
for form in xml binary; do
    old=$sets/set-10000.$form.plist
    new=$sets/set-10000-changed.$form.plist
    best_of "plistlib.load of one set, 10,000 articulations ($form)" python3 -c \
        'import plistlib, sys; plistlib.load(open(sys.argv[1], "rb"))' "$old"
    best_of "velmora-cli diff of the two ($form)" "$cli" diff "$old" "$new"
    best_of "velmora-cli diff --format json of the two ($form)" "$cli" diff --format json "$old" "$new"
done
