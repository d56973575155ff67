#!/usr/bin/env python3
"""Writes the small articulation sets that velmora-cli check's suite runs, one XML file per case, into a folder.

Usage: make_check_fixtures.py OUT_DIR
Every case starts from one clean set of three articulations, each paired with its own switch, and changes one
thing; the suite holds what check must report for each file.
"""
import copy
import os
import plistlib
import sys


def articulation(n):
    return {"ArticulationID": n, "ID": 1000 + n, "Name": f"Art {n}",
            "Output": [{"Status": "Note On", "MB1": n}]}


def switch(n):
    return {"ID": 1000 + n, "Status": "Note On", "MB1": 100 + n, "Mode": "Permanent"}


def clean():
    return {"Name": "clean.plist", "SwitchingEnabled": 1,
            "Articulations": [articulation(n) for n in (1, 2, 3)],
            "Switches": [switch(n) for n in (1, 2, 3)]}


def case(change):
    doc = clean()
    change(doc)
    return doc


def arts(doc):
    return doc["Articulations"]


def sws(doc):
    return doc["Switches"]


def many_rows(doc):
    doc["Articulations"] = [{"ArticulationID": n, "ID": 1000 + n, "Name": f"Art {n}",
                             "Output": [{"Status": "Controller", "MB1": n % 128, "ValueLow": n // 128}]}
                            for n in range(129)]
    doc["Switches"] = []


def ids_lost_on_save(doc):
    # row 1 has no "ID" and pairs with the switch without one; row 2's text IDs pair on reading, but the save
    # drops both, so in the saved file row 2 pairs with row 1's switch
    del arts(doc)[0]["ID"]
    del sws(doc)[0]["ID"]
    arts(doc)[1]["ID"] = "x"
    sws(doc)[1]["ID"] = "x"


CASES = {
    "clean": lambda d: None,
    "root-name-and-missing-switching": lambda d: (d.update(Name="other.plist"), d.pop("SwitchingEnabled")),
    "duplicate-id": lambda d: (arts(d)[1].update(ID=1001), sws(d).pop(1)),
    "duplicate-articulation-id": lambda d: arts(d)[2].update(ArticulationID=1),
    "switch-conflict": lambda d: sws(d)[2].update(MB1=101),
    "switch-conflict-missing-bounds": lambda d: (sws(d)[0].update(ValueLow=100),
                                                 sws(d)[2].update(MB1=101, ValueHigh=100)),
    "switch-ranges-apart": lambda d: (sws(d)[0].update(ValueLow=0, ValueHigh=63),
                                      sws(d)[2].update(MB1=101, ValueLow=64, ValueHigh=127)),
    "out-of-range-value": lambda d: arts(d)[1]["Output"][0].update(ValueLow=200),
    "out-of-range-channel": lambda d: arts(d)[1].update(MidiChannel=16),
    "out-of-range-controller": lambda d: sws(d)[1].update(Status="Controller", MB1=128),
    "out-of-range-low-above-high": lambda d: sws(d)[1].update(ValueLow=90, ValueHigh=10),
    "orphan-switch": lambda d: sws(d).append(switch(9)),
    "unknown-status": lambda d: arts(d)[1].update(Output=[{"Status": "Note ON"}]),
    "unknown-status-with-note": lambda d: arts(d)[1]["Output"][0].update(Status="Note ON"),
    "unknown-mode": lambda d: sws(d)[1].update(Mode="Latch"),
    "wrong-kind-root-name": lambda d: d.update(Name=5),
    "wrong-kind-nan-channel": lambda d: arts(d)[1].update(MidiChannel=float("nan")),
    "wrong-kind-symbol": lambda d: arts(d)[1].update(Symbol=3),
    "lost-output-events": lambda d: arts(d)[1]["Output"].append({"Status": "Controller", "MB1": 1}),
    "lost-root-keys": lambda d: d.update(OctaveOffset=0),
    "lost-switching-disabled": lambda d: d.update(SwitchingEnabled=False),
    "lost-unknown-key": lambda d: arts(d)[1].update(Color=3),
    "lost-program-mb1": lambda d: arts(d)[1]["Output"][0].update(Status="Program"),
    "lost-shadowed-switch": lambda d: sws(d).append(dict(switch(1), MB1=120)),
    "lost-pairing": ids_lost_on_save,
    # binary, since XML cannot hold the control character that the save's writer refuses
    "lost-unwritable-name": lambda d: arts(d)[1].update(Name="Art\x012"),
    # one cause that two rules could report: each is reported once, under the rule named in the suite
    "once-status-integer": lambda d: arts(d)[1]["Output"][0].update(Status=144),
    "once-note-out-of-range": lambda d: arts(d)[1]["Output"][0].update(MB1=200),
    "once-note-text": lambda d: sws(d)[1].update(MB1="102"),
    "once-empty-name": lambda d: arts(d)[1].update(Name=""),
    "once-output-integer": lambda d: arts(d)[1].update(Output=5),
    "once-output-event-integer": lambda d: arts(d)[1].update(Output=[5]),
    "once-text-ids": lambda d: (arts(d)[1].update(ID="x"), sws(d)[1].update(ID="x")),
    "once-switching-text": lambda d: d.update(SwitchingEnabled="1"),
    "once-switch-status-unknown": lambda d: sws(d)[1].update(Status="Note ON"),
    "duplicate-output": lambda d: arts(d)[2].update(Output=copy.deepcopy(arts(d)[1]["Output"])),
    "empty-name": lambda d: arts(d)[1].pop("Name"),
    "too-many-rows": many_rows,
    # a name that text output escapes, on a row that duplicate-output reports
    "name-escapes": lambda d: (arts(d)[2].update(Name='Say "hi"\nthere', Output=copy.deepcopy(arts(d)[1]["Output"])),
                               sws(d)[1].update(Mode="Latch"), d.update(OctaveOffset=0)),
}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, change in CASES.items():
        form = plistlib.FMT_BINARY if name == "lost-unwritable-name" else plistlib.FMT_XML
        with open(os.path.join(out, name + ".plist"), "wb") as f:
            plistlib.dump(case(change), f, fmt=form)
    # the same set as binary, which has no lines to name
    with open(os.path.join(out, "name-escapes-binary.plist"), "wb") as f:
        plistlib.dump(case(CASES["name-escapes"]), f, fmt=plistlib.FMT_BINARY)


if __name__ == "__main__":
    main()
