#!/usr/bin/env python3
"""Writes the reader fixtures in tests/data/reader/ (also the fuzzers' seeds).

Files sharing the part of their name before the first dot hold the same document in different forms:
XML as plistlib writes it, binary, XML after a UTF-8 byte-order mark, and XML in UTF-16 of both byte orders.
Run from anywhere: python3 tests/data/make_fixtures.py
"""
import datetime
import os
import plistlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "reader")


def articulation_set():
    return {
        "Name": "Strings & Brass <demo>.plist",
        "SwitchingEnabled": True,
        "Articulations": [
            {"ArticulationID": 1, "ID": 1001, "Name": "Sustain", "Symbol": "\u2014",
             "Output": [{"Status": "Note On", "MB1": 24, "ValueLow": 127}]},
            {"ArticulationID": 2, "ID": 1002, "Name": "Staccato",
             "Output": {"Status": "Controller", "MB1": 32, "ValueLow": 5, "MidiChannel": 15}},
            {"ArticulationID": 3, "ID": 1003, "Name": " ", "Output": []},
        ],
        "Switches": [
            {"ID": 1002, "Status": "Note On", "MB1": 1, "Mode": "Permanent", "ValueLow": 0, "ValueHigh": 127},
            {"ID": 1001, "Status": "Controller", "MB1": 58, "Mode": "Momentary"},
        ],
    }


def all_kinds():
    return {
        "text": "caf\u00e9 \u65e5\u672c \U0001F3BB\ttab\nline",
        "escapes": "a & b < c > d \"q\" 'a'",
        "empty text": "",
        "integers": [0, 1, -1, 255, 256, 65535, 65536, 2**32, 2**63 - 1, -2**63, 2**63, 2**64 - 1],
        "reals": [0.0, 1.5, -2.25, 1e300, 5e-324, 0.1],
        "booleans": [True, False],
        "date": datetime.datetime(2021, 3, 4, 5, 6, 7),
        "data": bytes(range(40)),
        "empty data": b"",
        "nested": {"array": [[], {}, [[1]]], "dict": {"z": 1, "a": 2}},
        "long text": "x" * 300,
    }


def shared_objects():
    """An articulation set in which many references point to one object of every shape: plistlib's binary
    writer stores a list, dictionary or text that the document holds many times once."""
    pair = [1, 2]
    output = [{"Status": "Controller", "MB1": 7, "ValueLow": 100}]
    switch = {"Status": "Note On", "MB1": 60, "Mode": "Momentary"}
    name = "A shared name, long enough to be kept once"
    nested = {"pairs": [pair, pair], "output": output}
    return {
        "Name": "shared.plist",
        "Articulations": [{"ArticulationID": i, "ID": 1000 + i, "Name": name, "Output": output}
                          for i in range(30)],
        "Switches": [dict(switch, ID=1000 + i) for i in range(30)],
        "Pairs": [pair] * 120,
        "Nested": [nested] * 20,
    }


def unshared(value):
    """A deep copy in which no two places hold the same list or dictionary."""
    if isinstance(value, list):
        return [unshared(item) for item in value]
    if isinstance(value, dict):
        return {key: unshared(item) for key, item in value.items()}
    return value


def write(name, content):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(content)


def write_twins(stem, document):
    xml = plistlib.dumps(document, fmt=plistlib.FMT_XML, sort_keys=False)
    write(stem + ".xml.plist", xml)
    write(stem + ".binary.plist", plistlib.dumps(document, fmt=plistlib.FMT_BINARY, sort_keys=False))
    return xml


def main():
    os.makedirs(OUT, exist_ok=True)
    xml = write_twins("articulation_set", articulation_set())
    write_twins("all_kinds", all_kinds())
    write("articulation_set.utf8bom.plist", b"\xef\xbb\xbf" + xml)
    utf16 = xml.decode("utf-8").replace('encoding="UTF-8"', 'encoding="UTF-16"')
    write("articulation_set.utf16le.plist", b"\xff\xfe" + utf16.encode("utf-16-le"))
    write("articulation_set.utf16be.plist", b"\xfe\xff" + utf16.encode("utf-16-be"))
    document = shared_objects()
    write_twins("shared_objects", document)
    write("shared_objects.unshared.plist", plistlib.dumps(unshared(document), fmt=plistlib.FMT_BINARY,
                                                          sort_keys=False))
    # one two-element array held 120 times: a 175-byte file
    write_twins("shared_array", [[1, 2]] * 120)
    # binary only: unique-identifier references exist in the binary form alone
    write("uids.binary.plist", plistlib.dumps({"ref": plistlib.UID(7), "refs": [plistlib.UID(0), plistlib.UID(2**40)]},
                                             fmt=plistlib.FMT_BINARY, sort_keys=False))


if __name__ == "__main__":
    main()
