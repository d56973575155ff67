#!/usr/bin/env python3
"""Cross-checks the XML property-list writer and the trace JSON against Python's standard library.

Makes varied documents (fixed ones plus a seeded random set), has plist_write_tool write each one, then
requires byte-for-byte equality with plistlib.dumps(sort_keys=True) and json.dumps(indent=2), that
plistlib reads our XML back to the document, and that both sides refuse the same documents. Given the
corpus folder instead, it has the tool read every real set (XML and binary) and compares the texts written
from what our reader made of it with plistlib's and json's texts of what plistlib read; without the corpus
it prints "SKIPPED: ..." and exits with 77.

usage: check_writers.py PLIST_WRITE_TOOL WORK_DIR [CORPUS_DIR]
"""
import base64
import datetime
import json
import math
import os
import plistlib
import random
import shutil
import struct
import subprocess
import sys

EPOCH = datetime.datetime(2001, 1, 1)
SEED = 20240611
RANDOM_DOCUMENTS = 300

TRICKY_TEXTS = [
    "", "plain", "a&b<c>d", "&amp; already", "line\r\nbreak", "lone\rcr", "cr\r\r\nmix", "tab\there",
    "lf\nkeep", "quotes \"double\" 'single'", "caf\u00e9", "\u65e5\u672c\u8a9e", "clef \U0001d11e",
    "emoji \U0001f600 end", "del\x7fchar", "nbsp\u00a0", "\ufeffbom", "\ufffd\ue000", "  spaced  ",
    "back\\slash", "]]> cdata end", "\u0080\u07ff\u0800",
]
CONTROL_TEXTS = ["bell\x07", "nul\x00", "vt\x0b", "ff\x0c", "esc\x1b", "us\x1f"]
# keys whose UTF-16 order differs from their code-point order
TRICKY_KEYS = ["\uff01", "\U0001f600", "\ue000", "Z", "a", "\u00e9", "", "MB1", "Mode", "MidiChannel",
               "Switches", "SwitchingEnabled", "a\r\nb", "&key"]


def tag(value):
    """The tool's tagged JSON form of a Python plist value."""
    if isinstance(value, bool):
        return ["boolean", value]
    if isinstance(value, int):
        return ["integer", str(value)]
    if isinstance(value, float):
        return ["real", value.hex()]
    if isinstance(value, str):
        return ["string", value]
    if isinstance(value, bytes):
        return ["data", base64.b64encode(value).decode("ascii")]
    if isinstance(value, datetime.datetime):
        return ["date", ((value - EPOCH) / datetime.timedelta(microseconds=1) / 1e6).hex()]
    if isinstance(value, plistlib.UID):
        return ["uid", value.data]
    if isinstance(value, dict):
        return ["dict", [[k, tag(v)] for k, v in value.items()]]
    if isinstance(value, list):
        return ["array", [tag(v) for v in value]]
    raise TypeError(type(value))


def as_written(value):
    """The document as the XML text keeps it: line ends folded to LF, dates to the whole second."""
    if isinstance(value, str):
        return value.replace("\r\n", "\n").replace("\r", "\n")
    if isinstance(value, datetime.datetime):
        return value.replace(microsecond=0)
    if isinstance(value, dict):
        return {as_written(k): as_written(v) for k, v in value.items()}
    if isinstance(value, list):
        return [as_written(v) for v in value]
    return value


def same(a, b):
    """Deep equality that tells booleans from integers and takes NaN as equal to NaN."""
    if type(a) is not type(b):
        return False
    if isinstance(a, float):
        return (math.isnan(a) and math.isnan(b)) or a == b
    if isinstance(a, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return a == b


def articulation_set(count, rng):
    articulations, switches = [], []
    for i in range(count):
        output = {"Status": rng.choice(["Note On", "Controller", "Program"]), "MB1": rng.randrange(128)}
        if rng.random() < 0.5:
            output["MidiChannel"] = rng.randrange(16)
            output["ValueLow"] = rng.randrange(128)
        articulations.append({"ArticulationID": i + 1, "ID": 1001 + i, "Name": rng.choice(TRICKY_TEXTS[:12]),
                              "Output": [output], "Symbol": "Staccato", "MidiChannel": 0})
        switches.append({"ID": 1001 + i, "Status": "Note On", "MB1": 24 + i, "Mode": "Momentary",
                         "ValueLow": 1, "ValueHigh": 127})
    return {"Name": "Set.plist", "SwitchingEnabled": 1, "Articulations": articulations, "Switches": switches}


def random_real(rng):
    choice = rng.random()
    if choice < 0.4:
        return struct.unpack("<d", rng.getrandbits(64).to_bytes(8, "little"))[0]
    if choice < 0.7:
        return round(rng.uniform(-1e6, 1e6), rng.randrange(8))
    return rng.choice([0.0, -0.0, 0.1, 1e16, 1e15, 123456789012345680.0, 1e-4, 1e-5, 5e-324, 1.7976931348623157e308,
                       math.inf, -math.inf, math.nan, 2.5, 100.0, 1 / 3])


def random_scalar(rng):
    kind = rng.randrange(8)
    if kind == 0:
        return rng.choice(TRICKY_TEXTS)
    if kind == 1:
        return rng.choice([0, 1, -1, 127, 2 ** 63 - 1, -2 ** 63, 2 ** 64 - 1, 2 ** 63, rng.randrange(-2 ** 63, 2 ** 64)])
    if kind == 2:
        return random_real(rng)
    if kind == 3:
        return rng.random() < 0.5
    if kind == 4:
        return EPOCH + datetime.timedelta(seconds=rng.randrange(-60000000000, 250000000000),
                                          microseconds=rng.choice([0, 0, 1000, 499000, 500000, 998000]))
    if kind == 5:
        return bytes(rng.getrandbits(8) for _ in range(rng.choice([0, 1, 2, 3, 11, 12, 13, 54, 57, 58, 200])))
    return "".join(rng.choice(["x", "&", "<", "\r", "\n", "\u00e9", "\U0001f3b5", " "]) for _ in range(rng.randrange(9)))


def random_value(rng, depth):
    roll = rng.random()
    if depth < 14 and roll < 0.2:
        return {rng.choice(TRICKY_KEYS) + rng.choice(["", "1", "\U00010000"]): random_value(rng, depth + 1)
                for _ in range(rng.randrange(5))}
    if depth < 14 and roll < 0.35:
        return [random_value(rng, depth + 1) for _ in range(rng.randrange(5))]
    return random_scalar(rng)


def fixed_documents():
    rng = random.Random(SEED - 1)
    deep = b"\x00\xff" * 40
    for _ in range(12):
        deep = [deep, {"k": deep}] if isinstance(deep, bytes) else [deep]
    docs = []
    # deeper than the widest indentation either writer keeps at hand
    for bottom in ([1, "end", 0.5], [1, b"deep data bytes " * 4]):
        nested = bottom
        for level in range(25):
            nested = [nested, {}] if level % 2 else {"k": nested, "e": []}
        docs.append(nested)
    docs += [
        {"Name": "Empty.plist", "SwitchingEnabled": 1, "Articulations": [], "Switches": []},
        articulation_set(5, rng),
        {},
        [],
        "a bare text root",
        {k: i for i, k in enumerate(TRICKY_KEYS)},
        {"texts": TRICKY_TEXTS},
        {"data": [b"", b"x", bytes(range(256)), deep]},
        {"reals": [math.nan, math.inf, -math.inf, -0.0, 1e22, 1e-7, 0.30000000000000004]},
        {"dates": [EPOCH, datetime.datetime(1, 1, 1), datetime.datetime(9999, 12, 31, 23, 59, 59, 998000),
                   datetime.datetime(1999, 12, 31, 23, 59, 59, 500000)]},
        {"uid": plistlib.UID(7)},
        {"not XML characters, refused": "\ufffe\uffff"},
        {"bad\x01key": 1},
    ]
    docs += [{"bad": text} for text in CONTROL_TEXTS]
    return docs


def expected_texts(doc):
    try:
        xml = plistlib.dumps(doc, fmt=plistlib.FMT_XML, sort_keys=True)
    except (TypeError, ValueError, OverflowError):
        xml = None
    # plistlib writes U+FFFE and U+FFFF but cannot read them back; ours refuses to write them
    if xml is not None and not readable(xml):
        xml = None
    try:
        js = json.dumps(doc, indent=2, ensure_ascii=True).encode("ascii")
    except (TypeError, ValueError):
        js = None
    return xml, js


def read_optional(path):
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def readable(xml):
    """Whether plistlib reads its own text (it writes U+FFFE and U+FFFF, which XML cannot hold)."""
    try:
        plistlib.loads(xml)
        return True
    except Exception:
        return False


def check(label, doc, stem):
    """Compares the tool's texts at stem.plist and stem.json with Python's; gives the problems found."""
    problems = []
    want_xml, want_json = expected_texts(doc)
    got_xml, got_json = read_optional(stem + ".plist"), read_optional(stem + ".json")
    for name, want, got in (("XML", want_xml, got_xml), ("JSON", want_json, got_json)):
        if want is None and got is not None:
            problems.append(f"{name}: Python refuses the document but ours wrote it")
        elif want is not None and got is None:
            reason = read_optional(stem + (".plist" if name == "XML" else ".json") + ".error")
            problems.append(f"{name}: ours refused ({reason!r}) what Python writes")
        elif want != got:
            at = next((i for i, (a, b) in enumerate(zip(want, got)) if a != b), min(len(want), len(got)))
            problems.append(f"{name}: first difference at byte {at}: want {want[at - 40:at + 40]!r} "
                            f"got {got[at - 40:at + 40]!r}")
    if got_xml is not None and readable(want_xml) and not same(plistlib.loads(got_xml), as_written(doc)):
        problems.append("XML: plistlib reads our text back to another document")
    return [f"{label}: {p}" for p in problems]


def corpus_files(corpus):
    files = []
    for form in ("real", "real-binary"):
        folder = os.path.join(corpus, form)
        files += [os.path.join(folder, name) for name in sorted(os.listdir(folder)) if name.endswith(".plist")]
    return files


SKIPPED = 77  # the exit code CTest counts as a skip


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    tool, work = sys.argv[1], sys.argv[2]
    corpus = sys.argv[3] if len(sys.argv) == 4 else None
    if corpus and not os.path.isdir(os.path.join(corpus, "real")):
        print(f"SKIPPED: the corpus of real sets is not at {corpus}; no real set was checked")
        return SKIPPED
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    docs = []
    real = []
    if corpus:
        real = corpus_files(corpus)
    else:
        rng = random.Random(SEED)
        docs = fixed_documents()
        docs += [random_value(rng, 0) for _ in range(RANDOM_DOCUMENTS)]
        docs += [articulation_set(rng.randrange(1, 40), rng) for _ in range(10)]
    input_path = os.path.join(work, "documents.json")
    with open(input_path, "w", encoding="ascii") as f:
        json.dump([tag(d) for d in docs], f)
    subprocess.run([tool, input_path, work] + real, check=True)
    problems = [p for i, d in enumerate(docs) for p in check(f"document {i}", d, os.path.join(work, str(i)))]
    for i, path in enumerate(real):
        with open(path, "rb") as f:
            problems += check(path, plistlib.load(f), os.path.join(work, f"file-{i}"))
    for p in problems:
        print(p)
    print(f"{len(docs)} documents and {len(real)} real sets checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
