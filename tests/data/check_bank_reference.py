#!/usr/bin/env python3
"""The bank host's own parser reads every bank velmora-cli writes as it is meant.

Usage: check_bank_reference.py VELMORA_CLI SHARED_DIR WORK_DIR

- every bank of every real bank file in SHARED_DIR/hosts, converted bank to bank one bank a file, is read by
  the host's parser (lua5.4 with SHARED_DIR/reference/reaticulate/read-bank.lua) with the same numbers, name,
  attributes, articulations and output events as the host reads from the source file; an articulation whose
  outputs the conversion named as dropped (a filter, a bus) is compared without its outputs;
- every real set in SHARED_DIR/corpus/real converted to a bank is read by the host's parser with the set's
  names and articulation numbers (as plistlib reads the set) and one output per event of the set.
Prints SKIPPED and exits 77 when the shared folder or lua5.4 is missing.
"""
import json
import os
import plistlib
import shutil
import subprocess
import sys

BANK_FIELDS = ("msb", "lsb", "name", "group", "shortname", "off", "chase", "flags", "hidden", "message")
ARTICULATION_FIELDS = ("program", "name", "color", "group", "flags", "spacer", "shortname", "transpose",
                       "velocity", "velrange", "pitchrange", "off", "message")
NOTE_TYPES = {"Note On": "note", "Note Off": None, "Controller": "cc", "Program": "program",
              "Pitch Bend": "pitch"}


def host_read(reader, paths):
    """The host parser's reading of each file, in order."""
    run = subprocess.run(["lua5.4", reader] + paths, capture_output=True, check=True)
    documents = [json.loads(line) for line in run.stdout.decode("utf-8").splitlines() if line.strip()]
    assert len(documents) == len(paths), run.stderr
    return documents


def numbers(args):
    out = []
    for arg in args:
        try:
            out.append(int(arg))
        except ValueError:
            out.append(arg)
    return out


def output_key(output):
    """An output as the host sends it: a note without velocity is sent with 127."""
    args = numbers(output["args"] or [])
    if output["type"] in ("note", "note-hold") and len(args) == 1:
        args.append(127)
    return (output["type"], output["channel"], tuple(args), output["route"])


def compare_banks(source, ours, label, reported_rows, faults):
    for field in BANK_FIELDS:
        if source.get(field) != ours.get(field):
            faults.append(f"{label}: bank {field}: {source.get(field)!r} read back as {ours.get(field)!r}")
    # a clone takes its source's id in the host; written on its own it has none
    # a bank without id gets one made by the host (from its content where it has numbers): not compared
    if not source.get("clone") and not source.get("guid_generated") and source.get("guid") != ours.get("guid"):
        faults.append(f"{label}: bank id {source.get('guid')!r} read back as {ours.get('guid')!r}")
    theirs, mine = source["articulations"], ours["articulations"]
    if len(theirs) != len(mine):
        faults.append(f"{label}: {len(theirs)} articulations read back as {len(mine)}")
        return
    for row, (a, b) in enumerate(zip(theirs, mine), start=1):
        for field in ARTICULATION_FIELDS:
            if a.get(field) != b.get(field):
                faults.append(f"{label} row {row}: {field} {a.get(field)!r} read back as {b.get(field)!r}")
        if a.get("iconname") is not None and a["iconname"] != b.get("iconname"):
            faults.append(f"{label} row {row}: icon {a['iconname']!r} read back as {b.get('iconname')!r}")
        if row in reported_rows:
            continue
        if [output_key(o) for o in a["outputs"]] != [output_key(o) for o in b["outputs"]]:
            faults.append(f"{label} row {row}: outputs {a['outputs_raw']!r} read back as {b['outputs_raw']!r}")


def check_banks(cli, reader, hosts, work, faults):
    files = sorted(os.path.join(folder, name) for folder, _, names in os.walk(hosts) for name in names
                   if name.endswith(".reabank"))
    compared = 0
    for index, path in enumerate(files):
        listing = subprocess.run([cli, "maps", path], capture_output=True, check=True).stdout.decode("utf-8")
        count = len(listing.splitlines())
        source = host_read(reader, [path])[0]
        candidates = source["banks"] + source["dupes"]
        written, warnings = [], []
        for position in range(1, count + 1):
            out = os.path.join(work, f"{index}-{position}.reabank")
            run = subprocess.run([cli, "convert", path, "--map", str(position), "--to", "reabank", "-o", out],
                                 capture_output=True)
            if run.returncode != 0:
                faults.append(f"{path}: bank {position} not written: {run.stderr.decode('utf-8', 'replace')}")
                continue
            written.append((position, out))
            warnings.append(run.stderr.decode("utf-8", "replace"))
        readings = host_read(reader, [out for _, out in written]) if written else []
        used = set()
        for (position, out), reading, stderr in zip(written, readings, warnings):
            if len(reading["banks"]) != 1:
                faults.append(f"{out}: the host reads {len(reading['banks'])} banks")
                continue
            ours = reading["banks"][0]
            match = next((i for i, bank in enumerate(candidates) if i not in used and bank["name"] == ours["name"]),
                         None)
            if match is None:
                faults.append(f"{path}: bank {position} {ours['name']!r} is not in the host's reading")
                continue
            used.add(match)
            reported = {row for row in range(1, len(ours["articulations"]) + 1) if f"row {row} \"" in stderr}
            compare_banks(candidates[match], ours, f"{os.path.basename(path)} bank {position}", reported, faults)
            compared += 1
    return compared


def check_sets(cli, reader, corpus, work, faults):
    compared = 0
    for name in sorted(os.listdir(corpus)):
        if not name.endswith(".plist"):
            continue
        path = os.path.join(corpus, name)
        out = os.path.join(work, "set-" + name.replace(".plist", ".reabank"))
        run = subprocess.run([cli, "convert", path, "--to", "reabank", "-o", out], capture_output=True)
        if run.returncode != 0:
            # a set whose numbers a bank cannot hold is refused with the reason, never half written
            if os.path.exists(out) or b"outside 0-127" not in run.stderr and b"no number" not in run.stderr:
                faults.append(f"{name}: {run.stderr.decode('utf-8', 'replace')}")
            continue
        with open(path, "rb") as handle:
            document = plistlib.load(handle)
        bank = host_read(reader, [out])[0]["banks"]
        if len(bank) != 1:
            faults.append(f"{name}: the host reads {len(bank)} banks")
            continue
        articulations = bank[0]["articulations"]
        rows = document.get("Articulations", [])
        if len(articulations) != len(rows):
            faults.append(f"{name}: {len(rows)} articulations read back as {len(articulations)}")
            continue
        for row, (mine, theirs) in enumerate(zip(articulations, rows), start=1):
            if mine["program"] != theirs.get("ArticulationID"):
                faults.append(f"{name} row {row}: number {theirs.get('ArticulationID')} read as {mine['program']}")
            if mine["name"] != str(theirs.get("Name", "")).strip():
                faults.append(f"{name} row {row}: name {theirs.get('Name')!r} read as {mine['name']!r}")
            outputs = theirs.get("Output", [])
            if isinstance(outputs, dict):
                outputs = [outputs]
            sent = [o for o in outputs if NOTE_TYPES.get(o.get("Status"))]
            if [o["type"] for o in mine["outputs"]] != [NOTE_TYPES[o["Status"]] for o in sent]:
                faults.append(f"{name} row {row}: outputs {outputs!r} read as {mine['outputs_raw']!r}")
                continue
            for o, event in zip(mine["outputs"], sent):
                if o["type"] in ("note", "cc") and numbers(o["args"])[0] != event.get("MB1", 0):
                    faults.append(f"{name} row {row}: {event!r} read as {mine['outputs_raw']!r}")
        compared += 1
    return compared


def main():
    cli, shared, work = sys.argv[1:4]
    reader = os.path.join(shared, "reference", "reaticulate", "read-bank.lua")
    hosts = os.path.join(shared, "hosts")
    corpus = os.path.join(shared, "corpus", "real")
    if not (os.path.isfile(reader) and os.path.isdir(hosts) and os.path.isdir(corpus)):
        print(f"SKIPPED: the host's bank parser or the real files are not in {shared}")
        return 77
    if shutil.which("lua5.4") is None:
        print("SKIPPED: lua5.4 is not installed (the test command installs it)")
        return 77
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    faults = []
    banks = check_banks(cli, reader, hosts, work, faults)
    sets = check_sets(cli, reader, corpus, work, faults)
    for fault in faults[:200]:
        print(fault)
    print(f"{banks} banks and {sets} sets read by the host as written; {len(faults)} differences")
    return 1 if faults or banks == 0 or sets == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
