#!/usr/bin/env python3
"""Makes varied property lists with plistlib, in XML and binary form, for the reader's cross-check.

Usage: cross_check_reader.py OUT_DIR [COUNT]
Writes OUT_DIR/case_NNN.xml.plist and OUT_DIR/case_NNN.binary.plist (binary only for documents holding
unique-identifier references) and OUT_DIR/manifest.json, which lists every case with its files and the
document in a typed JSON form the test compares against:
  {"dict": [[key, value], ...]}  {"array": [...]}  {"string": text}  {"integer": "decimal"}
  {"real": "16 hex digits of the IEEE bits"}  {"boolean": bool}  {"date": "whole seconds since 2001"}
  {"data": "base64"}  {"uid": "decimal"}
The documents are the same on every run (fixed seed).
"""
import base64
import datetime
import json
import math
import os
import plistlib
import random
import struct
import sys

EPOCH_2001 = datetime.datetime(2001, 1, 1)
FIRST_DATE_SECONDS = int((datetime.datetime(1, 1, 1) - EPOCH_2001).total_seconds())
LAST_DATE_SECONDS = int((datetime.datetime(9999, 12, 31, 23, 59, 59) - EPOCH_2001).total_seconds())

TEXTS = ["", " ", "a", "Sustain", "caf\u00e9", "\u65e5\u672c\u8a9e", "\U0001F3BB\U0001F600", "a & b < c > d",
         "tab\there", "line\nbreak", "quote \" and '", "x" * 15, "y" * 16, "z" * 300, "\u00ff\u0100", "\ufffd"]
INTEGERS = [0, 1, -1, 127, 128, 255, 256, -255, 65535, 65536, 2**31 - 1, 2**31, 2**32 - 1, 2**32,
            2**63 - 1, -2**63, 2**63, 2**64 - 1, -2**63 + 1]
REALS = [0.0, -0.0, 1.0, 1.5, -2.25, 0.1, 1e300, -1e-300, 5e-324, math.pi, float("inf"), float("-inf"),
         float("nan"), 1e16, 123456789.125]


def random_text(rng):
    if rng.random() < 0.5:
        return rng.choice(TEXTS)
    pools = ["abcXYZ019 ", "\u00e9\u00fc\u00df", "\u0416\u03a9\u4e2d\uac00", "\U0001F600\U00010348"]
    pool = "".join(rng.sample(pools, rng.randint(1, len(pools))))
    return "".join(rng.choice(pool) for _ in range(rng.choice([1, 5, 14, 15, 16, 40, 40, 260])))


def random_integer(rng):
    choice = rng.random()
    if choice < 0.4:
        return rng.choice(INTEGERS)
    if choice < 0.7:
        return rng.randint(-2**63, 2**64 - 1)
    return rng.randint(-1000, 1000)


def random_real(rng):
    if rng.random() < 0.4:
        return rng.choice(REALS)
    while True:
        value = struct.unpack(">d", rng.getrandbits(64).to_bytes(8, "big"))[0]
        if not math.isnan(value):
            return value


def random_leaf(rng, binary_only):
    kind = rng.choice(["string", "integer", "real", "boolean", "date", "data", "uid" if binary_only else "string"])
    if kind == "string":
        return random_text(rng)
    if kind == "integer":
        return random_integer(rng)
    if kind == "real":
        return random_real(rng)
    if kind == "boolean":
        return rng.random() < 0.5
    if kind == "date":
        return EPOCH_2001 + datetime.timedelta(seconds=rng.randint(FIRST_DATE_SECONDS, LAST_DATE_SECONDS))
    if kind == "data":
        return bytes(rng.getrandbits(8) for _ in range(rng.choice([0, 1, 2, 3, 14, 15, 16, 100])))
    return plistlib.UID(rng.choice([0, 1, 255, 256, 2**32, 2**63]))


def random_value(rng, depth, binary_only):
    if depth > 0 and rng.random() < 0.45:
        count = rng.choice([0, 1, 2, 3, 5, 15, 16, 20])
        if rng.random() < 0.5:
            return [random_value(rng, depth - 1, binary_only) for _ in range(count)]
        return {random_text(rng): random_value(rng, depth - 1, binary_only) for _ in range(count)}
    return random_leaf(rng, binary_only)


def typed(value):
    if isinstance(value, dict):
        return {"dict": [[key, typed(item)] for key, item in value.items()]}
    if isinstance(value, list):
        return {"array": [typed(item) for item in value]}
    if isinstance(value, str):
        return {"string": value}
    if isinstance(value, bool):
        return {"boolean": value}
    if isinstance(value, int):
        return {"integer": str(value)}
    if isinstance(value, float):
        return {"real": struct.pack(">d", value).hex()}
    if isinstance(value, datetime.datetime):
        return {"date": str(int((value - EPOCH_2001).total_seconds()))}
    if isinstance(value, bytes):
        return {"data": base64.b64encode(value).decode("ascii")}
    if isinstance(value, plistlib.UID):
        return {"uid": str(value.data)}
    raise TypeError(type(value))


def fixed_documents():
    many = {"k%d" % i: i * 1000 for i in range(300)}
    pair = [1, "two"]
    output = {"Status": "Controller", "MB1": 7}
    return [
        # XML only: the binary writer stops at 2^64-1
        ("integers beyond 64 bits", {"big": [2**64, -2**63 - 1, 10**30, -10**40, 2**127 - 1, -2**127]}),
        # the binary writer stores each list and dictionary once however often the document holds it
        ("shared objects", {"pairs": [pair] * 50, "outputs": [{"Output": [output]} for _ in range(30)],
                            "nested": [[pair, output]] * 20}),
        ("every integer edge", {"ints": INTEGERS}),
        ("every real edge", {"reals": REALS}),
        ("every text", {"texts": TEXTS}),
        ("many objects need two-byte references", {"many": many, "list": list(range(300))}),
        ("deep nesting", {"a": [[[[[[[[[[{"deep": "yes"}]]]]]]]]]]}),
        ("root array", [1, "two", 3.0, True]),
        ("root text", "just a text"),
        ("big data", {"blob": bytes(range(256)) * 300}),
    ]


def dumps(document, form):
    """plistlib.dumps, but an XML document may hold integers of any size (plistlib reads them; it writes
    none beyond -2^63..2^64-1), written in place of stand-ins."""
    big = []

    def stand_in(value):
        if isinstance(value, list):
            return [stand_in(item) for item in value]
        if isinstance(value, dict):
            return {key: stand_in(item) for key, item in value.items()}
        if isinstance(value, int) and not isinstance(value, bool) and not -2**63 <= value < 2**64:
            if form != plistlib.FMT_XML:
                raise OverflowError(value)
            big.append(value)
            return 7770000000 + len(big)
        return value

    content = plistlib.dumps(stand_in(document), fmt=form, sort_keys=False)
    for number, value in enumerate(big, 1):
        content = content.replace(b"<integer>%d</integer>" % (7770000000 + number), b"<integer>%d</integer>" % value)
    return content


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 60
    os.makedirs(out, exist_ok=True)
    rng = random.Random(20240917)
    documents = fixed_documents()
    for i in range(count):
        binary_only = i % 10 == 9
        root = {random_text(rng): random_value(rng, 3, binary_only) for _ in range(rng.randint(1, 6))}
        documents.append(("random %d%s" % (i, " with uids" if binary_only else ""), root))
    manifest = []
    for number, (name, document) in enumerate(documents):
        stem = "case_%03d" % number
        files = []
        for form, suffix in ((plistlib.FMT_XML, ".xml.plist"), (plistlib.FMT_BINARY, ".binary.plist")):
            try:
                content = dumps(document, form)
            except (TypeError, OverflowError):
                continue  # XML cannot hold unique-identifier references, binary no integer beyond 2^64-1
            with open(os.path.join(out, stem + suffix), "wb") as f:
                f.write(content)
            files.append(stem + suffix)
        manifest.append({"name": name, "files": files, "expected": typed(document)})
    with open(os.path.join(out, "manifest.json"), "w", encoding="ascii") as f:
        json.dump(manifest, f)


if __name__ == "__main__":
    main()
