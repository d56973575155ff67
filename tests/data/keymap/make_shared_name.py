#!/usr/bin/env python3
"""Writes, beside this script, shared_name.plist: a binary set of a few KB that unfolds to 60,000 articulations,
all one shared dictionary with a 1,000-character name, on one key and one switch. The keyboard map of it must
stay a few MB: every name it draws or lists is quoted short."""
import os
import plistlib

ROWS = 60000

if __name__ == "__main__":
    row = {"ArticulationID": 1, "ID": 1001, "Name": "Long" * 250,
           "Output": [{"Status": "Note On", "MB1": 60}]}
    document = {"Name": "Shared " * 150, "SwitchingEnabled": 1, "Articulations": [row] * ROWS,
                "Switches": [{"ID": 1001, "Status": "Note On", "MB1": 24, "Mode": "Permanent"}]}
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "shared_name.plist"), "wb") as out:
        plistlib.dump(document, out, fmt=plistlib.FMT_BINARY)
