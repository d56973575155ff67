#!/usr/bin/env python3
"""Writes, beside this script, example.plist: a small string set with keyswitch outputs, switches on the
octave above, controller events, one long name and two deliberate conflicts (the README's keyboard map is drawn
from it, and the rendering test draws it too); and unsafe_names.plist, a binary set whose names hold characters
that XML cannot carry."""
import os
import plistlib


def articulation(number, name, outputs, channel=None):
    entry = {"ArticulationID": number, "ID": 1000 + number, "Name": name, "Output": outputs}
    if channel is not None:
        entry["MidiChannel"] = channel
    return entry


def note_on(note, **extra):
    return dict({"Status": "Note On", "MB1": note}, **extra)


def switch(number, status, mb1, low=None, high=None, mode=None):
    entry = {"ID": 1000 + number, "Status": status, "MB1": mb1}
    if low is not None:
        entry["ValueLow"] = low
    if high is not None:
        entry["ValueHigh"] = high
    if mode is not None:
        entry["Mode"] = mode
    return entry


ARTICULATIONS = [
    articulation(1, "Sustain", [note_on(24)]),
    articulation(2, "Legato", [note_on(25)]),
    articulation(3, "Staccato", [note_on(26)]),
    articulation(4, "Spiccato", [note_on(26)]),  # the same output as Staccato: a conflict
    articulation(5, "Pizzicato", [note_on(28)]),
    articulation(6, "Tremolo", [note_on(29, MidiChannel=2)]),
    articulation(7, "Harmonics sul tasto, flautando and very soft", [note_on(31)]),
    articulation(8, "Con sordino", [{"Status": "Controller", "MB1": 1, "ValueLow": 127}]),
    articulation(9, "Senza sordino", [{"Status": "Controller", "MB1": 1, "ValueLow": 0}]),
]
SWITCHES = [
    switch(1, "Note On", 36),
    switch(2, "Note On", 37),
    switch(3, "Note On", 38, 0, 63),
    switch(4, "Note On", 38, 50, 127),  # overlaps switch 3 at 50-63: a conflict
    switch(5, "Note On", 40),
    switch(6, "Note On", 41),
    switch(8, "Controller", 20, 0, 63, "Permanent"),
    switch(9, "Controller", 20, 64, 127, "Permanent"),
]

# control characters, DEL and a non-character; the XML form cannot hold them, the binary form can
UNSAFE_ARTICULATIONS = [
    articulation(1, "Bell\x01tone", [note_on(60)]),
    articulation(2, "Two\nlines\ttab", [note_on(61)]),
    articulation(3, "Rub\x7fout\ufffe", [note_on(62)]),
]

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "example.plist"), "wb") as out:
        plistlib.dump({"Name": "Example Strings", "SwitchingEnabled": 1, "Articulations": ARTICULATIONS,
                       "Switches": SWITCHES}, out)
    with open(os.path.join(here, "unsafe_names.plist"), "wb") as out:
        plistlib.dump({"Name": "Unsafe\x02names", "Articulations": UNSAFE_ARTICULATIONS,
                       "Switches": [switch(1, "Note On", 72)]}, out, fmt=plistlib.FMT_BINARY)
