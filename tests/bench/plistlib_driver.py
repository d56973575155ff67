#!/usr/bin/env python3
"""Times Python's plistlib on one file for scripts/compare.py, the same way as its other drivers.

usage: plistlib_driver.py read-xml|read-binary|write-xml FILE RUNS [OUT]
Prints one JSON line: the wall and processor milliseconds of each run, the first run first. Writing dumps
the document read beforehand as XML with sorted keys, the layout our writer keeps.
"""
import json
import plistlib
import sys
import time


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    op, path, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with open(path, "rb") as f:
        content = f.read()
    document = plistlib.loads(content) if op == "write-xml" else None
    wall, cpu, out = [], [], None
    for _ in range(runs):
        result = None
        wall_start, cpu_start = time.perf_counter(), time.process_time()
        if document is not None:
            out = plistlib.dumps(document, fmt=plistlib.FMT_XML, sort_keys=True)
        else:
            result = plistlib.loads(content)
        cpu.append((time.process_time() - cpu_start) * 1e3)
        wall.append((time.perf_counter() - wall_start) * 1e3)
        # the document is released outside the timed part, as the other drivers do
        del result
    print(json.dumps({"wall_ms": wall, "cpu_ms": cpu}))
    if out is not None and len(sys.argv) > 4:
        with open(sys.argv[4], "wb") as f:
            f.write(out)


if __name__ == "__main__":
    main()
