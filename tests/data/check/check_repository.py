#!/usr/bin/env python3
"""Checks a repository of sets with velmora-cli check in every report format, as a CI job would.

Usage: check_repository.py VELMORA_CLI WORK_DIR SARIF_SCHEMA
Builds a small repository (sets in nested folders, a .git folder, __MACOSX and ._ AppleDouble files, an
upper-case .PLIST, a configuration file that ignores one rule), checks it in each format and holds the
output: the github lines against the workflow-command form, the SARIF document against the SARIF 2.1.0
schema (the subset check writes, copied beside this script), the JUnit XML against the common layout.
Exits 77 when python3-jsonschema is missing.
"""
import json
import os
import plistlib
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

try:
    import jsonschema
except ImportError:
    print("SKIPPED: python3-jsonschema is not installed")
    sys.exit(77)

CLI, WORK, SCHEMA = sys.argv[1:4]
failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)


def articulation(n, mb1):
    return {"ArticulationID": n, "ID": 1000 + n, "Name": f"Art {n}", "Output": [{"Status": "Note On", "MB1": mb1}]}


def write_set(path, articulations, fmt=plistlib.FMT_XML):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(plistlib.dumps({"Name": "set", "SwitchingEnabled": 1, "Articulations": articulations,
                                "Switches": []}, fmt=fmt))


def dict_line(path, row, key=None):
    """The line (from 1) of the row's <dict> under "Articulations" in a set plistlib wrote, or of its key."""
    lines = open(path, encoding="utf-8").read().split("\n")
    start = next(i for i, line in enumerate(lines) if "<key>Articulations</key>" in line)
    rows = [i for i in range(start, len(lines)) if lines[i] == "\t\t<dict>"]
    if key is None:
        return rows[row] + 1
    return next(i for i in range(rows[row], len(lines)) if lines[i] == f"\t\t\t<key>{key}</key>") + 1


repo = os.path.join(WORK, "repo")
shutil.rmtree(repo, ignore_errors=True)
horns = os.path.join(repo, "brass", "deep", "Horns.plist")
# row 2 repeats row 1's ID (an error); row 3 has no name, which the configuration ignores with what a save
# makes of it
write_set(horns, [articulation(1, 24), dict(articulation(2, 25), ID=1001), dict(articulation(3, 26), Name="")])
violas = os.path.join(repo, "strings", "Violas.PLIST")
write_set(violas, [articulation(1, 24), articulation(2, 24)])  # duplicate-output, a warning
write_set(os.path.join(repo, "strings", "Violins.plist"), [articulation(1, 24)], plistlib.FMT_BINARY)
for junk in (os.path.join(repo, ".git", "objects", "broken.plist"),
             os.path.join(repo, "__MACOSX", "strings", "._Violins.plist"),
             os.path.join(repo, "strings", "._Violins.plist")):
    os.makedirs(os.path.dirname(junk), exist_ok=True)
    with open(junk, "wb") as f:
        f.write(b"\x00\x05\x16\x07AppleDouble resource fork")
with open(os.path.join(repo, "notes.txt"), "w") as f:
    f.write("not a set\n")
with open(os.path.join(repo, ".velmora-check.ini"), "w") as f:
    f.write("[check]\nignore = empty-name, lost-on-save\n")

EXPECTED_PATHS = ["./brass/deep/Horns.plist", "./strings/Violas.PLIST", "./strings/Violins.plist"]


def run(fmt, *paths):
    done = subprocess.run([CLI, "check", "--format", fmt, *paths], cwd=repo, capture_output=True)
    return done.returncode, done.stdout.decode("utf-8")


# text: compiler-style lines where the line is known
status, out = run("text", ".")
expect(status == 1, f"text: exit status {status}")
expect(out == (f"./brass/deep/Horns.plist:{dict_line(horns, 1, 'ID')}:4: error: row 2 \"Art 2\": \"ID\" 1001 is also "
               "row 1's: both show the same switch [duplicate-id]\n"
               f"./strings/Violas.PLIST:{dict_line(violas, 1)}:3: warning: row 2 \"Art 2\": sends the same output "
               "events as row 1 [duplicate-output]\n"
               "3 files, 1 error, 1 warning\n"), "text report:\n" + out)

# json: every set found, the skipped entries not
status, out = run("json", ".")
report = json.loads(out)
expect([f["path"] for f in report["files"]] == EXPECTED_PATHS, f"json paths: {[f['path'] for f in report['files']]}")
expect([[p["rule"] for p in f["problems"]] for f in report["files"]] == [["duplicate-id"], ["duplicate-output"], []],
       "json problems")
expect(report["summary"] == {"files": 3, "errors": 1, "warnings": 1, "unopened": 0}, f"json summary {report['summary']}")

# github: workflow commands, then the summary line
status, out = run("github", ".")
command = re.compile(r"^::(error|warning) file=[^,:]+(,line=\d+,col=\d+)?,title=[a-z-]+::[^\r\n]+$")
lines = out.splitlines()
expect(all(command.match(line) for line in lines[:-1]) and len(lines) == 3, "github lines:\n" + out)
expect(lines[0].startswith(f"::error file=./brass/deep/Horns.plist,line={dict_line(horns, 1, 'ID')},col=4,"
                           "title=duplicate-id::row 2"), "github first line: " + lines[0])
expect(lines[-1] == "3 files, 1 error, 1 warning", "github summary: " + lines[-1])

# sarif: valid against the schema, one result per problem with its place
status, out = run("sarif", ".")
sarif = json.loads(out)
with open(SCHEMA, encoding="utf-8") as f:
    schema = json.load(f)
try:
    jsonschema.validate(sarif, schema, format_checker=jsonschema.Draft7Validator.FORMAT_CHECKER)
except jsonschema.ValidationError as error:
    failures.append(f"sarif invalid: {error.message} at {list(error.absolute_path)}")
results = sarif["runs"][0]["results"]
expect([r["ruleId"] for r in results] == ["duplicate-id", "duplicate-output"], "sarif results")
rules = sarif["runs"][0]["tool"]["driver"]["rules"]
expect(all(rules[r["ruleIndex"]]["id"] == r["ruleId"] for r in results), "sarif rule indexes")
region = results[0]["locations"][0]["physicalLocation"]["region"]
expect(region == {"startLine": dict_line(horns, 1, "ID"), "startColumn": 4}, f"sarif region {region}")

# junit: testsuites > testsuite > one testcase per file, a failure per error
status, out = run("junit", ".")
root = ET.fromstring(out)
expect(root.tag == "testsuites", "junit root")
suites = root.findall("testsuite")
cases = suites[0].findall("testcase") if len(suites) == 1 else []
expect([c.get("name") for c in cases] == EXPECTED_PATHS, "junit cases")
expect(all(c.get("classname") for c in cases), "junit classnames")
expect([len(c.findall("failure")) for c in cases] == [1, 0, 0], "junit failures")
expect(suites[0].get("tests") == "3" and suites[0].get("failures") == "1" and suites[0].get("errors") == "0",
       "junit counts")
expect(cases[0].find("failure").get("type") == "duplicate-id", "junit failure type")

# a path that cannot be opened appears in every format
for fmt, mark in (("json", '"reason": '), ("github", "::error file=missing.plist,title=unopened::"),
                  ("sarif", '"executionSuccessful": false'), ("junit", 'type="unopened"')):
    status, out = run(fmt, "missing.plist")
    expect(status == 2 and mark in out and "missing.plist" in out, f"{fmt}: unopened path\n{out}")
    if fmt == "sarif":
        try:
            jsonschema.validate(json.loads(out), schema)
        except jsonschema.ValidationError as error:
            failures.append(f"sarif with an unopened path invalid: {error.message}")
    if fmt == "junit":
        ET.fromstring(out)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("repository checked in every format")
