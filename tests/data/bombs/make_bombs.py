#!/usr/bin/env python3
"""Writes small files that stand for huge documents by sharing their objects, one file each.

Usage: make_bombs.py [OUT_DIR]
Without OUT_DIR it writes the two small ones into this folder (the whole-load fuzzer's seeds); with OUT_DIR it
writes all of them there (the suites make them at build time).
  shared_text.binary.plist    400 bytes: one 200-character text shared until it stands for 2.9 billion characters
  shared_switch.binary.plist  530 bytes: 300 rows take one switch whose "Mode" unfolds to a million values
  long_id.binary.plist        1 MB: 1,000 rows share one dictionary whose "ID" is a text of 2^20 characters
  shared_text_within.binary.plist, shared_switch_within.binary.plist: the same shapes, small enough to load
"""
import os
import plistlib
import sys

B = plistlib.FMT_BINARY


def nested(leaf, levels):
    value = [leaf] * 16
    for _ in range(levels):
        value = [value] * 16
    return value


def bombs(small_only):
    files = {
        "shared_text.binary.plist": {"Articulations": [], "Junk": [nested("x" * 200, 4)] * 14},
        "shared_switch.binary.plist": {"Articulations": [{"ID": 1, "Name": "a"}] * 300,
                                       "Switches": [{"ID": 1, "Mode": nested(1, 4)}]},
        "shared_text_within.binary.plist": {"Articulations": [], "Junk": [nested("x" * 200, 1)] * 14},
        "shared_switch_within.binary.plist": {"Articulations": [{"ID": 1, "Name": "a"}] * 30,
                                              "Switches": [{"ID": 1, "Mode": nested(1, 1)}]},
    }
    if not small_only:
        files["long_id.binary.plist"] = {"Articulations": [{"Name": "a", "ID": "i" * 2 ** 20}] * 1000}
    return files


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out, exist_ok=True)
    for name, document in bombs(len(sys.argv) < 2).items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(plistlib.dumps(document, fmt=B))


if __name__ == "__main__":
    main()
