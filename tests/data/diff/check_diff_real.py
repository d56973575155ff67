#!/usr/bin/env python3
"""velmora-cli diff and show held against the real files.

1. The older and newer versions of the same sets in the corpus: `diff --format json` must give exactly the
   changes of an independent reading of both property lists here (plistlib), paired by the same rules.
2. Every map of the other hosts' real files against the set `convert` makes of it: the diff must hold exactly
   what the conversion's own lines say was changed (a held note sent as a plain note), nothing else.
3. `show` prints the same bytes for the XML and the binary form of every real set.
4. On a terminal (a pseudo-terminal here) diff colours its lines by itself, and not with --color=never.

usage: check_diff_real.py VELMORA_CLI CORPUS_DIR HOSTS_DIR SCRATCH_DIR
"""
import json
import os
import plistlib
import pty
import re
import subprocess
import sys

PAIRS = [("Albion-One-Strings-Main_old-461d2af.plist", "Strings.plist"),
         ("Albion-One-Woods-High_old-461d2af.plist", "Albion-One_Woods-High.plist"),
         ("CS-Violins-1-Decorative-Legato_old-461d2af.plist", "Violins-1-Decorative-Legato.plist")]
NOTE_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
STATUSES = ["Note On", "Note Off", "Poly Aftertouch", "Controller", "Program", "Aftertouch", "Pitch Bend"]


def run(cli, *args):
    return subprocess.run([cli, *args], capture_output=True)


# ---- an independent reading of a set: the articulations, their outputs and their switches ----

def quoted(text):
    text = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\r", "\\r")
    return '"' + text + '"'


def integer(value):
    return value if isinstance(value, int) and not isinstance(value, bool) else None


def event_text(event, trigger=False):
    status = event.get("Status")
    one_byte = status in ("Program", "Aftertouch")
    mb1, low = integer(event.get("MB1")), integer(event.get("ValueLow"))
    data1, data2 = (low, mb1) if one_byte else (mb1, low)
    channel = integer(event.get("MidiChannel"))
    if status is None and mb1 is None and low is None and channel is not None:
        return f"channel {channel + 1}"
    parts = [status if status in STATUSES else quoted(status or "")]
    if data1 is not None:
        note = status in ("Note On", "Note Off", "Poly Aftertouch") and 0 <= data1 < 128
        parts.append(f"{NOTE_NAMES[data1 % 12]}{data1 // 12 - 2}" if note else str(data1))
    if trigger:
        if channel is not None:
            parts.append(f"ch {channel + 1}")
        high = integer(event.get("ValueHigh"))
        if data2 is not None or high is not None:
            parts.append(f"values {'?' if data2 is None else data2}..{'?' if high is None else high}")
        if event.get("Mode"):
            parts.append("mode " + quoted(event["Mode"]))
        return " ".join(parts)
    if data2 is not None:
        parts.append(("vel " if status in ("Note On", "Note Off") else "value ") + str(data2))
    if channel is not None:
        parts.append(f"ch {channel + 1}")
    return " ".join(parts)


def read_set(path):
    with open(path, "rb") as f:
        root = plistlib.load(f)
    switches = root.get("Switches", [])
    first_switch = {}
    for s in switches:
        first_switch.setdefault(s.get("ID"), s)
    rows = []
    for a in root.get("Articulations", []):
        outputs = a.get("Output", [])
        if isinstance(outputs, dict):
            outputs = [outputs]
        switch = first_switch.get(a.get("ID"))
        rows.append({"name": a.get("Name", ""), "number": integer(a.get("ArticulationID")),
                     "outputs": [event_text(o) for o in outputs],
                     "trigger": event_text(switch, True) if switch is not None else None,
                     "channel": integer(a.get("MidiChannel")), "symbol": a.get("Symbol", ""),
                     "id": integer(a.get("ID")), "switch id": integer(switch.get("ID")) if switch else None})
    return root, rows


def pair(old, new):
    """Pairs by a number once on each side, a name once on each side among the rest, a repeated name in
    order, then by position where both do not state different numbers."""
    old_to_new, new_to_old, how = {}, {}, {}

    def by_key(key, label, in_order):
        groups = {}
        for side, rows, taken in ((0, old, old_to_new), (1, new, new_to_old)):
            for i, row in enumerate(rows):
                if i not in taken and row[key] is not None:
                    groups.setdefault(row[key], ([], []))[side].append(i)
        for olds, news in groups.values():
            if len(olds) == 1 and len(news) == 1:
                pairs = [(olds[0], news[0], label)]
            elif in_order:
                pairs = [(o, n, "repeated name") for o, n in zip(olds, news)]
            else:
                pairs = []
            for o, n, why in pairs:
                old_to_new[o], new_to_old[n], how[o] = n, o, why

    by_key("number", "number", False)
    by_key("name", "name", False)
    by_key("name", "name", True)
    for i in range(min(len(old), len(new))):
        a, b = old[i]["number"], new[i]["number"]
        if i not in old_to_new and i not in new_to_old and not (a is not None and b is not None and a != b):
            old_to_new[i], new_to_old[i], how[i] = i, i, "position"
    return old_to_new, how


def longest_rising(values):
    tails = []
    for v in values:
        lo, hi = 0, len(tails)
        while lo < hi:
            mid = (lo + hi) // 2
            if tails[mid] < v:
                lo = mid + 1
            else:
                hi = mid
        tails[lo:lo + 1] = [v]
    return len(tails)


def value_text(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, str):
        return quoted(value)
    if isinstance(value, list):
        return "[" + ", ".join(value_text(v) for v in value) + "]"
    if isinstance(value, dict):
        return "{" + ", ".join(quoted(k) + ": " + value_text(value[k]) for k in sorted(value)) + "}"
    raise ValueError(f"no text for {value!r} in this check")


def expected_changes(old_path, new_path):
    old_root, old = read_set(old_path)
    new_root, new = read_set(new_path)
    changes = []

    def add(change, o, n, name, what, a, b, by):
        changes.append((change, None if o is None else o + 1, None if n is None else n + 1, name, what,
                        None if a in (None, "") else str(a), None if b in (None, "") else str(b), by))

    if old_root.get("Name") != new_root.get("Name"):
        add("map name", None, None, None, None, old_root.get("Name"), new_root.get("Name"), None)
    keys = (set(old_root) | set(new_root)) - {"Name", "Articulations", "Switches"}
    for key in sorted(keys):
        a = value_text(old_root[key]) if key in old_root else None
        b = value_text(new_root[key]) if key in new_root else None
        if a != b:
            add("root key", None, None, key, None, a, b, None)
    old_to_new, how = pair(old, new)
    for o, row in enumerate(old):
        if o not in old_to_new:
            add("removed", o, None, row["name"], None, "<line>", None, None)
    paired_new = set(old_to_new.values())
    for n, row in enumerate(new):
        if n not in paired_new:
            add("added", None, n, row["name"], None, None, "<line>", None)
    for o, n in old_to_new.items():
        a, b, by = old[o], new[n], how[o]
        if a["name"] != b["name"]:
            add("renamed", o, n, b["name"], None, a["name"], b["name"], by)
        if a["number"] != b["number"]:
            add("number", o, n, b["name"], None, a["number"], b["number"], by)
        for e in range(max(len(a["outputs"]), len(b["outputs"]))):
            x = a["outputs"][e] if e < len(a["outputs"]) else None
            y = b["outputs"][e] if e < len(b["outputs"]) else None
            if x != y:
                add("output", o, n, b["name"], f"output {e + 1}", x, y, by)
        if a["trigger"] != b["trigger"]:
            add("trigger", o, n, b["name"], None, a["trigger"], b["trigger"], by)
        if a["channel"] != b["channel"]:
            add("channel", o, n, b["name"], None, None if a["channel"] is None else a["channel"] + 1,
                None if b["channel"] is None else b["channel"] + 1, by)
        for field in ("symbol", "id", "switch id"):
            if a[field] != b[field]:
                add(field, o, n, b["name"], None, a[field], b[field], by)
    moves = len(old_to_new) - longest_rising([old_to_new[o] for o in sorted(old_to_new)])
    return changes, moves


def check_real_pairs(cli, corpus, failures):
    for old_name, new_name in PAIRS:
        old_path, new_path = (os.path.join(corpus, "real", n) for n in (old_name, new_name))
        expected, moves = expected_changes(old_path, new_path)
        done = run(cli, "diff", "--format", "json", old_path, new_path)
        if done.returncode != (1 if expected or moves else 0):
            failures.append(f"{new_name}: exit status {done.returncode}: {done.stderr.decode()}")
            continue
        document = json.loads(done.stdout)
        got = []
        for c in document["changes"]:
            if c["change"] == "moved":
                continue
            old_text = "<line>" if c["change"] == "removed" else c["old"]
            new_text = "<line>" if c["change"] == "added" else c["new"]
            got.append((c["change"], c["old_row"], c["new_row"], c["name"], c["what"], old_text, new_text,
                        c["paired_by"]))
        got_moves = sum(1 for c in document["changes"] if c["change"] == "moved")
        key = lambda c: tuple("" if v is None else str(v) for v in c)
        if sorted(got, key=key) != sorted(expected, key=key) or got_moves != moves:
            missing = [c for c in expected if c not in got]
            extra = [c for c in got if c not in expected]
            failures.append(f"{old_name} -> {new_name}: missing {missing}, unexpected {extra}, "
                            f"moves {got_moves} against {moves}")
        elif not expected:
            failures.append(f"{old_name} -> {new_name}: no change found, which the pair does hold")
        else:
            print(f"{old_name} -> {new_name}: {len(got)} changes and {moves} moves, as plistlib reads them")


HELD = re.compile(r'^row (\d+) "(.*)": a held note is sent as a plain note$')
# what a set cannot hold, which the diff between a map and its set leaves out
NOT_HELD = re.compile(r"^(colour|symbol|group|flags) dropped \(\d+ articulations?\)$"
                      r"|^row \d+ \".*\": (colour|symbol|group|flags) dropped$"
                      r"|^row \d+ \".*\": number .* repeats row \d+'s$|^number .* repeats row \d+'s$"
                      r"|^(bank|artmap|keyswitch|expression map) attributes dropped: .*$"
                      r"|^row \d+ \".*\": (program|artmap|keyswitch|slot) attributes dropped: .*$")


def check_host_maps(cli, hosts, scratch, failures):
    files = sorted(os.path.join(top, name) for top, _, names in os.walk(hosts) for name in names
                   if name.rsplit(".", 1)[-1] in ("expressionmap", "keyswitch", "artmap", "reabank"))
    out = os.path.join(scratch, "converted.plist")
    compared = 0
    for path in files:
        listed = run(cli, "maps", path)
        if listed.returncode == 1:
            continue  # a file its reader refuses (one real expression map is not well-formed XML)
        if listed.returncode != 0:
            failures.append(f"{path}: maps failed: {listed.stderr.decode()}")
            continue
        # what the reader says of the file, which every command reading it says: diff of its first map with
        # itself gives those lines alone (maps only lists)
        itself = run(cli, "diff", "--map", "1", "--new-map", "1", path, path)
        reading = set(listed.stderr.decode().splitlines()) | set(itself.stderr.decode().splitlines())
        for position in range(1, len(listed.stdout.decode().splitlines()) + 1):
            converted = run(cli, "convert", path, "--map", str(position), "-o", out)
            if converted.returncode != 0:
                continue  # a map the set cannot take is convert's own test
            prefix = f"velmora-cli: {path}: warning: "
            lines = [line[len(prefix):] for line in converted.stderr.decode().splitlines() if line not in reading]
            held_rows = set()
            for line in lines:
                held = HELD.match(line)
                if held:
                    held_rows.add(int(held.group(1)))
                elif not NOT_HELD.match(line):
                    failures.append(f"{path} map {position}: a conversion line this check cannot place: {line}")
            done = run(cli, "diff", "--format", "json", "--map", str(position), "--new-map", "1", path, out)
            if done.returncode not in (0, 1):
                failures.append(f"{path} map {position}: diff failed: {done.stderr.decode()}")
                continue
            changes = json.loads(done.stdout)["changes"]
            rows = set()
            for c in changes:
                plain = c["old"].replace(" held", "") if c["old"] else None
                if c["change"] != "output" or plain != c["new"]:
                    failures.append(f"{path} map {position}: a change the conversion did not print: {c}")
                rows.add(c["new_row"])
            if rows != held_rows:
                failures.append(f"{path} map {position}: rows changed {sorted(rows)}, conversion said "
                                f"{sorted(held_rows)}")
            if done.returncode != (1 if changes else 0):
                failures.append(f"{path} map {position}: exit status {done.returncode}")
            compared += 1
    print(f"{compared} maps of {len(files)} host files differ from their sets exactly as their conversions said")
    if compared < 100:
        failures.append(f"only {compared} host maps compared")


def check_show_forms(cli, corpus, failures):
    names = sorted(n for n in os.listdir(os.path.join(corpus, "real")) if n.endswith(".plist"))
    for name in names:
        xml = run(cli, "show", os.path.join(corpus, "real", name))
        binary = run(cli, "show", os.path.join(corpus, "real-binary", name))
        if xml.returncode != 0 or xml.stdout != binary.stdout or not xml.stdout:
            failures.append(f"show {name}: the XML and binary forms print different text")
    print(f"show prints the same text for both forms of {len(names)} real sets")


def check_terminal_colours(cli, corpus, failures):
    old_path, new_path = (os.path.join(corpus, "real", n) for n in PAIRS[0])
    for options, coloured in (([], True), (["--color=never"], False)):
        leader, follower = pty.openpty()
        done = subprocess.run([cli, "diff", *options, old_path, new_path], stdout=follower, stderr=subprocess.PIPE)
        os.close(follower)
        text = b""
        while True:
            try:
                chunk = os.read(leader, 65536)
            except OSError:
                break
            if not chunk:
                break
            text += chunk
        os.close(leader)
        found = b"\x1b[" in text
        if done.returncode != 1 or found != coloured:
            failures.append(f"diff {' '.join(options)} on a terminal: coloured {found}, status {done.returncode}")
    print("diff colours its lines on a terminal, and not with --color=never")


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    cli, corpus, hosts, scratch = sys.argv[1:]
    if not os.path.isdir(os.path.join(corpus, "real")) or not os.path.isdir(hosts):
        print(f"SKIPPED: the real sets ({corpus}) or the hosts' maps ({hosts}) are not there")
        return 77
    os.makedirs(scratch, exist_ok=True)
    failures = []
    check_real_pairs(cli, corpus, failures)
    check_show_forms(cli, corpus, failures)
    check_terminal_colours(cli, corpus, failures)
    check_host_maps(cli, hosts, scratch, failures)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
