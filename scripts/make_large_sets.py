#!/usr/bin/env python3
"""Makes large articulation sets for the benchmarks, deterministically, with Python's standard library only.

For each size (1,000, 10,000 and 100,000 articulations by default) it writes set-<n>.xml.plist and
set-<n>.binary.plist into the folder given on the command line: note and Controller outputs, switches with
modes and value ranges, symbols, a few non-ASCII names.

usage: make_large_sets.py OUTPUT_DIR [SIZE ...]
"""
import os
import plistlib
import random
import sys

SIZES = [1000, 10000, 100000]
SEED = 1729

SECTIONS = ["Violins 1", "Violins 2", "Violas", "Celli", "Basses", "Horns", "Trumpets", "Trombones", "Flutes",
            "Oboes", "Clarinets", "Bassoons", "Choir", "Harp", "Piano"]
TECHNIQUES = ["Long", "Legato", "Spiccato", "Staccato", "Pizzicato", "Tremolo", "Col Legno", "Sul Ponticello",
              "Flautando", "Harmonics", "Marcato", "Trills (Half)", "Trills (Whole)", "Swells", "Short & Soft",
              "Fall Short", "Doit Short", "Con Sordino", "Rips <fast>"]
# a few names a musician might type in another language
NON_ASCII = ["D\u00e9tach\u00e9", "Flageolett \u00fcber", "Glissando \u2191", "Saltando \u2013 schnell",
             "\u30d4\u30c1\u30ab\u30fc\u30c8", "Tr\u00e9molo \U0001f3bb"]
SYMBOLS = ["Marcato", "Staccatissimo", "Tenuto", "Pizzicato (Left Hand)", "Staccato", "Marcatissimo", "Soft"]
NOTE_STATUSES = ["Note On", "Note On", "Note On", "Note Off", "Poly Aftertouch"]
MODES = ["Permanent", "Permanent (Retrigger)", "Permanent (Trigger)", "Momentary"]


def articulation(index, rng):
    if rng.random() < 0.01:
        name = rng.choice(NON_ASCII)
    else:
        name = f"{rng.choice(SECTIONS)} {rng.choice(TECHNIQUES)}"
    if rng.random() < 0.7:
        output = {"Status": rng.choice(NOTE_STATUSES), "MB1": rng.randrange(128)}
    else:
        output = {"Status": "Controller", "MB1": rng.choice([1, 11, 32, 58, 64]), "ValueLow": rng.randrange(128)}
    if rng.random() < 0.3:
        output["MidiChannel"] = rng.randrange(16)
    art = {"ArticulationID": index + 1, "ID": 1001 + index, "Name": name, "Output": [output]}
    if rng.random() < 0.25:
        art["Symbol"] = rng.choice(SYMBOLS)
    if rng.random() < 0.1:
        art["MidiChannel"] = rng.randrange(16)
    return art


def switch(index, rng):
    low = rng.randrange(100)
    sw = {"ID": 1001 + index, "Status": rng.choice(["Note On", "Note On", "Controller"]), "MB1": rng.randrange(128)}
    if rng.random() < 0.6:
        sw["Mode"] = rng.choice(MODES)
    if rng.random() < 0.5:
        sw["ValueLow"] = low
        sw["ValueHigh"] = rng.randrange(low, 128)
    return sw


def make_set(count):
    rng = random.Random(SEED + count)
    articulations = [articulation(i, rng) for i in range(count)]
    switches = [switch(i, rng) for i in range(count)]
    rng.shuffle(switches)
    return {"Name": f"Large {count}.plist", "SwitchingEnabled": 1, "Articulations": articulations,
            "Switches": switches}


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    sizes = [int(s) for s in sys.argv[2:]] or SIZES
    os.makedirs(folder, exist_ok=True)
    for count in sizes:
        document = make_set(count)
        for form, fmt in (("xml", plistlib.FMT_XML), ("binary", plistlib.FMT_BINARY)):
            path = os.path.join(folder, f"set-{count}.{form}.plist")
            with open(path, "wb") as f:
                plistlib.dump(document, f, fmt=fmt, sort_keys=True)
            print(f"{path}: {os.path.getsize(path)} bytes")


if __name__ == "__main__":
    main()
