#!/usr/bin/env python3
"""Runs the README's command-line quick start as written and holds what each line does.

Usage: check_quick_start.py VELMORA_CLI SOURCE_DIR WORK_DIR
The quick start is the first ```sh block after the README's "## Command line" heading. Its lines run one by one
in WORK_DIR/run, with `velmora-cli` the program built, on inputs this script makes there: a bank file of two
banks (Library.reabank) and a folder sets/ holding a set with a duplicate "ID" (Broken.plist). Each line must
be one command (no pipes or redirections, so that it runs the same on every system) and match one of the steps
below, which holds its exit status and its output; every step must appear, so the quick start keeps showing
a host's map converted, a folder checked for CI, the table exported and read back, and a keyboard map.
"""
import csv
import os
import plistlib
import re
import shlex
import shutil
import subprocess
import sys

CLI, SOURCE, WORK = sys.argv[1:4]
RUN = os.path.join(WORK, "run")
failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)
    return condition


BANK = """//! g="Orchestra/Strings" n="Strings"
Bank 0 0 Strings
//! c=long i=legato o=note:24
1 Legato
//! c=short i=staccato o=note:25
2 Staccato
//! c=short i=pizz o=cc:32,5
3 Pizzicato

//! g="Orchestra/Brass" n="Brass"
Bank 0 1 Brass
//! o=note:36
1 Sustain
"""

STRINGS = ["Legato", "Staccato", "Pizzicato"]


def broken_set():
    # row 2 repeats row 1's "ID": both rows show the same switch
    articulations = [{"ArticulationID": n, "ID": 1001 if n == 2 else 1000 + n, "Name": f"Art {n}",
                      "Output": [{"Status": "Note On", "MB1": n}]} for n in (1, 2, 3)]
    switches = [{"ID": 1000 + n, "Status": "Note On", "MB1": 100 + n, "Mode": "Permanent"} for n in (1, 3)]
    return {"Name": "Broken.plist", "SwitchingEnabled": 1, "Articulations": articulations, "Switches": switches}


def quick_start(readme):
    """The lines of the first sh block after the "## Command line" heading."""
    heading = readme.find("\n## Command line\n")
    if heading < 0:
        sys.exit('README.md has no "## Command line" heading')
    start = readme.find("\n```sh\n", heading)
    end = readme.find("\n```\n", start + 1)
    if start < 0 or end < 0:
        sys.exit('README.md has no ```sh block after "## Command line"')
    return [line for line in readme[start + len("\n```sh\n"):end].split("\n") if line.strip()]


def run(argv):
    return subprocess.run([CLI] + argv[1:], cwd=RUN, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def read_set(path):
    with open(os.path.join(RUN, path), "rb") as f:
        return plistlib.load(f)


def names_of(document):
    return [articulation.get("Name") for articulation in document.get("Articulations", [])]


# Each step: a test on the command's words, its exit status, and what it must have done.
def maps_step(argv, done):
    expect(done.stdout == b"1\tStrings\t3\n2\tBrass\t1\n", "maps listed %r" % done.stdout)


def convert_bank_step(argv, done):
    out = argv[argv.index("-o") + 1]
    if expect(os.path.isfile(os.path.join(RUN, out)), "convert wrote no " + out):
        document = read_set(out)
        expect(names_of(document) == STRINGS, "the converted set holds %r" % names_of(document))
        expect([a.get("ArticulationID") for a in document["Articulations"]] == [1, 2, 3],
               "the bank's program numbers were not kept")


def check_step(argv, done, readme):
    lines = done.stdout.decode("utf-8").splitlines()
    errors = [line for line in lines if line.startswith("::error ")]
    expect(len(errors) == 1 and errors[0].startswith("::error file=sets/Broken.plist,line=")
           and ",title=duplicate-id::" in errors[0], "check's annotations: %r" % lines)
    expect(not any("file=sets/Strings.plist" in line for line in lines),
           "the converted set has problems: %r" % lines)
    expect(lines[-1:] == ["2 files, 1 error, 0 warnings"], "check's summary: %r" % lines[-1:])
    # the annotation the README quotes is the one check writes
    quoted = re.findall(r"`(::(?:error|warning) [^`]+)`", readme)
    expect(quoted and all(line in lines for line in quoted), "the README quotes %r, check wrote %r" % (quoted, lines))


def export_step(argv, done):
    out = argv[argv.index("-o") + 1]
    if expect(os.path.isfile(os.path.join(RUN, out)), "export wrote no " + out):
        with open(os.path.join(RUN, out), newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
        expect(len(rows) == 4 and rows[0][:2] == ["Art ID", "Art Name"] and len(rows[0]) == 15,
               "the CSV's header: %r" % rows[:1])
        expect([row[1] for row in rows[1:]] == STRINGS, "the CSV's names: %r" % rows[1:])


def convert_table_step(argv, done):
    source, out = argv[2], argv[argv.index("-o") + 1]
    if not expect(os.path.isfile(os.path.join(RUN, out)), "convert wrote no " + out):
        return
    # the set the table was exported from, as the editor's Save would write it under the same file name
    exported_from = os.path.join(RUN, "sets", "Strings.plist")
    saved = os.path.join(WORK, "as-saved", os.path.basename(out))
    os.makedirs(os.path.dirname(saved), exist_ok=True)
    as_saved = subprocess.run([CLI, "convert", "--as-saved", exported_from, "-o", saved],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    expect(as_saved.returncode == 0, "convert --as-saved failed: %r" % as_saved.stderr)
    with open(os.path.join(RUN, out), "rb") as got, open(saved, "rb") as wanted:
        expect(got.read() == wanted.read(),
               "%s read back from %s is not what convert --as-saved writes" % (out, source))


def keymap_step(argv, done):
    out = argv[argv.index("-o") + 1]
    if expect(os.path.isfile(os.path.join(RUN, out)), "keymap wrote no " + out):
        with open(os.path.join(RUN, out), encoding="utf-8") as f:
            svg = f.read()
        expect(svg.startswith("<?xml") and "<svg" in svg and svg.rstrip().endswith("</svg>"), "no SVG in " + out)
        expect(all(name in svg for name in STRINGS), "the keyboard map lacks a name")


def is_table(path):
    return os.path.splitext(path)[1].lower() == ".csv"


STEPS = [
    ("list a bank file's maps", lambda a: a[1] == "maps", 0, maps_step),
    ("convert a host's map into a set", lambda a: a[1] == "convert" and a[2].endswith(".reabank"), 0,
     convert_bank_step),
    ("check a folder with GitHub annotations", lambda a: a[1] == "check" and "github" in a, 1, check_step),
    ("export to a spreadsheet", lambda a: a[1] == "export" and is_table(a[a.index("-o") + 1]), 0, export_step),
    ("read the spreadsheet back", lambda a: a[1] == "convert" and is_table(a[2]), 0, convert_table_step),
    ("draw a keyboard map", lambda a: a[1] == "keymap" and a[a.index("-o") + 1].endswith(".svg"), 0,
     keymap_step),
]


def matches(test, argv):
    try:
        return test(argv)
    except (IndexError, ValueError):
        return False


def main():
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    lines = quick_start(readme)
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(os.path.join(RUN, "sets"))
    with open(os.path.join(RUN, "Library.reabank"), "w", encoding="utf-8", newline="\n") as f:
        f.write(BANK)
    with open(os.path.join(RUN, "sets", "Broken.plist"), "wb") as f:
        plistlib.dump(broken_set(), f)
    seen = set()
    for line in lines:
        if re.search(r"[|<>;&$`]", line.split("#")[0]):
            failures.append("not one plain command (pipes and redirections run differently per system): " + line)
            continue
        argv = shlex.split(line, comments=True)
        if not argv:
            continue
        if not expect(argv[0] == "velmora-cli", "not a velmora-cli command: " + line):
            continue
        step = next((s for s in STEPS if matches(s[1], argv)), None)
        if not expect(step is not None, "no step of this test matches the quick-start line: " + line):
            continue
        name, _, status, check = step
        seen.add(name)
        done = run(argv)
        if not expect(done.returncode == status, "%s: exit status %d, not %d\n%s" % (
                line, done.returncode, status, done.stderr.decode("utf-8", "replace"))):
            continue
        if check is check_step:
            check(argv, done, readme)
        else:
            check(argv, done)
    for name, _, _, _ in STEPS:
        expect(name in seen, "the quick start no longer shows how to " + name)
    for failure in failures:
        print("FAILED: " + failure)
    print("%d quick-start lines run, %d failures" % (len(lines), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
