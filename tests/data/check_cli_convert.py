#!/usr/bin/env python3
"""Reads what velmora-cli convert and export write back with Python's own readers: every converted file equal
under plistlib to its input, and the CSV, TSV and Markdown tables equal to the JSON one (which the Qt suite
holds against the window), CSV written exactly as Python's csv module writes the same rows.

Usage: check_cli_convert.py <velmora-cli> <corpus folder> <reader fixtures folder> <scratch folder>
Exits 77 (skipped) when the corpus is missing.
"""
import csv
import datetime
import glob
import io
import json
import math
import os
import plistlib
import subprocess
import sys

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def run(cli, *arguments):
    done = subprocess.run([cli, *arguments], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")


def holds_uid(value):
    if isinstance(value, plistlib.UID):
        return True
    if isinstance(value, dict):
        return any(holds_uid(v) for v in value.values())
    if isinstance(value, list):
        return any(holds_uid(v) for v in value)
    return False


def as_xml_carries(value):
    """The value as an XML property list can carry it: a carriage return is a line feed, a date whole seconds."""
    if isinstance(value, str):
        return value.replace("\r\n", "\n").replace("\r", "\n")
    if isinstance(value, datetime.datetime):
        return value.replace(microsecond=0)
    if isinstance(value, dict):
        return {as_xml_carries(k): as_xml_carries(v) for k, v in value.items()}
    if isinstance(value, list):
        return [as_xml_carries(v) for v in value]
    return value


def same(a, b):
    if isinstance(a, float) and isinstance(b, float) and math.isnan(a) and math.isnan(b):
        return True
    if type(a) is not type(b):
        return False
    if isinstance(a, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return a == b


def check_convert(cli, path):
    with open(path, "rb") as f:
        expected = plistlib.load(f)
    status, out, err = run(cli, "convert", path)
    if holds_uid(expected):
        check(status == 1 and "uid" in err, "%s: a uid value should be refused, got %d %s" % (path, status, err))
        return
    if not check(status == 0, "%s: convert exited %d: %s" % (path, status, err)):
        return
    check(out.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\n'), "%s: the output is no XML" % path)
    converted = plistlib.loads(out)
    check(same(converted, as_xml_carries(expected)), "%s: the converted file differs under plistlib" % path)
    lossy = not same(expected, as_xml_carries(expected))
    # a property list without an "Articulations" array is converted all the same, and said to be no set
    not_a_set = not (isinstance(expected, dict) and isinstance(expected.get("Articulations"), list))
    check(not_a_set == ("no articulation set" in err), "%s: a property list that is no set should say so" % path)
    dropped = "\n".join(line for line in err.splitlines() if "no articulation set" not in line)
    check(lossy == ("warning" in dropped), "%s: a warning should be given exactly when XML drops something" % path)


def check_convert_to_file(cli, path, scratch):
    target = os.path.join(scratch, "converted.plist")
    status, out, err = run(cli, "convert", path, "-o", target)
    check(status == 0 and out == b"" and err == "", "%s: convert -o failed: %s" % (path, err))
    with open(target, "rb") as f:
        check(f.read() == run(cli, "convert", path)[1], "%s: -o and standard output differ" % path)


def write_kinds_fixtures(scratch):
    """One document holding every kind and the two things XML cannot carry whole, in both forms."""
    document = {
        "Articulations": [{"Name": "a\r\nb\rc", "ID": 1, "Extra": [1.5, -0.0, 1e300, True, False]}],
        "When": datetime.datetime(2020, 5, 6, 7, 8, 9, 500000),
        "Bytes": bytes(range(256)),
        "Big": 18446744073709551615,
        "Small": -9223372036854775808,
        "Ünïcode <&> kéy": {"": "", "\U0001F3BB": []},
    }
    paths = []
    for name, form in (("kinds.xml.plist", plistlib.FMT_XML), ("kinds.binary.plist", plistlib.FMT_BINARY)):
        path = os.path.join(scratch, name)
        with open(path, "wb") as f:
            plistlib.dump(document, f, fmt=form, sort_keys=False)
        paths.append(path)
    return paths


def write_table_fixture(scratch):
    names = ["a,b", 'say "hi"', "two\r\nlines", "cr\ronly", "lf\nonly", "tab\there", "pipe | and \\ back\\",
             "*stars* _under_ `code` <b> [x] ~y~ &amp;", " padded ", "caf\u00e9 \U0001F3BB", "", "=1+2"]
    document = {"Articulations": [{"ID": 1000 + i, "ArticulationID": i + 1, "Name": name, "Symbol": name}
                                  for i, name in enumerate(names)]}
    path = os.path.join(scratch, "table.plist")
    with open(path, "wb") as f:
        plistlib.dump(document, f, fmt=plistlib.FMT_BINARY)
    return path


def written_by_python(lines, delimiter, line_end):
    text = io.StringIO(newline="")
    writer = csv.writer(text, delimiter=delimiter, lineterminator=line_end, quoting=csv.QUOTE_MINIMAL)
    writer.writerows(lines)
    return text.getvalue().encode("utf-8")


def markdown_cells(line):
    cells, cell, i = [], "", 0
    while i < len(line):
        c = line[i]
        if c == "\\" and i + 1 < len(line):
            cell += line[i + 1]
            i += 2
            continue
        if c == "|":
            cells.append(cell)
            cell = ""
        else:
            cell += c
        i += 1
    # the text before the first "|" and after the last one is no cell
    return [c.strip().replace("<br>", "\n") for c in cells[1:]] if cell.strip() == "" else None


def check_export(cli, path):
    status, out, err = run(cli, "export", "--format", "json", path)
    # what the table cannot hold (the set's name, a note without a number) is said as a warning, nothing else
    said = [line for line in err.splitlines() if ": warning: " not in line]
    if not check(status == 0 and not said, "%s: export exited %d: %s" % (path, status, err)):
        return
    table = json.loads(out.decode("utf-8"))
    check(list(table) == ["columns", "rows"] and len(table["columns"]) == 15, "%s: the JSON's shape" % path)
    lines = [table["columns"]] + table["rows"]
    check(all(len(line) == 15 for line in lines), "%s: a JSON row without fifteen cells" % path)
    for form, delimiter, line_end in (("csv", ",", "\r\n"), ("tsv", "\t", "\n")):
        status, out, err = run(cli, "export", "--format", form, path)
        check(status == 0, "%s: export --format %s exited %d" % (path, form, status))
        read = list(csv.reader(io.StringIO(out.decode("utf-8"), newline=""), delimiter=delimiter))
        check(read == lines, "%s: the %s table reads back differently" % (path, form))
        # Python leaves a lone carriage return unquoted when lines end in LF, which its own reader then splits:
        # TSV is only read back
        if form == "csv":
            check(out == written_by_python(lines, delimiter, line_end), "%s: CSV not as Python writes it" % path)
        else:
            check(out.endswith(line_end.encode()), "%s: TSV lines do not end in LF" % path)
    status, out, err = run(cli, "export", "--format", "markdown", path)
    text = out.decode("utf-8").split("\n")
    check(text[-1] == "" and text[1] == "|" + " --- |" * 15, "%s: the Markdown delimiter row" % path)
    read = [markdown_cells(line) for line in text[:1] + text[2:-1]]
    # Markdown trims a cell and has one kind of line break
    shown = [[c.replace("\r\n", "\n").replace("\r", "\n").strip() for c in line] for line in lines]
    check(read == shown, "%s: the Markdown table reads back differently" % path)


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    cli, corpus, fixtures, scratch = sys.argv[1:]
    sets = sorted(glob.glob(os.path.join(corpus, "real", "*.plist"))) + \
        sorted(glob.glob(os.path.join(corpus, "real-binary", "*.plist")))
    if not sets:
        print("SKIP: the shared corpus of real sets is not here: " + corpus)
        return 77
    os.makedirs(scratch, exist_ok=True)
    for path in sets + sorted(glob.glob(os.path.join(fixtures, "*.plist"))) + write_kinds_fixtures(scratch):
        check_convert(cli, path)
    check_convert_to_file(cli, sets[0], scratch)
    for path in sets + [write_table_fixture(scratch)]:
        check_export(cli, path)
    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        return 1
    print("convert and export: %d sets read back by plistlib, csv and json" % len(sets))
    return 0


if __name__ == "__main__":
    sys.exit(main())
