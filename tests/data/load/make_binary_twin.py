#!/usr/bin/env python3
"""Writes small-binary.plist, the binary twin of small.plist (same content, same key order)."""
import os
import plistlib

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "small.plist"), "rb") as f:
    document = plistlib.load(f)
with open(os.path.join(here, "small-binary.plist"), "wb") as f:
    f.write(plistlib.dumps(document, fmt=plistlib.FMT_BINARY, sort_keys=False))
