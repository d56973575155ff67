#!/usr/bin/env python3
"""Times our property-list readers and writer beside Python's plistlib and libplist on the same files.

Each in-process driver (plist_tool, plistlib_driver.py, libplist_driver) runs in RUNS fresh processes; each
process times REPEAT runs of one operation, the first of them being the first in a fresh process. The
table gives medians of wall-clock and processor milliseconds and the ratios from this same run. plistutil
and the other two are also timed as whole commands that read a file and write it as XML.

usage: compare.py --sets DIR --tool PLIST_TOOL --libplist LIBPLIST_DRIVER [--runs N] [--repeat M]
                  [--sizes 1000,10000,100000]
Run it through scripts/compare.sh, which installs, builds and makes what it needs.
"""
import argparse
import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PLISTLIB_DRIVER = os.path.join(HERE, "..", "tests", "bench", "plistlib_driver.py")
OPERATIONS = [("read-xml", "xml"), ("read-binary", "binary"), ("write-xml", "xml")]


def set_file(sets, size, form):
    return os.path.join(sets, f"set-{size}.{form}.plist")


def driver_commands(args):
    return {
        "ours": [args.tool],
        "plistlib": [sys.executable, PLISTLIB_DRIVER],
        "libplist": [args.libplist],
    }


def run_driver(command, op, path, repeat, out=None):
    extra = [out] if out else []
    result = subprocess.run(command + [op, path, str(repeat)] + extra, check=True, capture_output=True, text=True)
    return json.loads(result.stdout)


def time_drivers(args, size, op, form, scratch):
    """Medians per driver: first run (fresh process) and repeated runs, wall and processor time."""
    figures = {}
    for name, command in driver_commands(args).items():
        first_wall, first_cpu, rep_wall, rep_cpu = [], [], [], []
        for i in range(args.runs):
            out = os.path.join(scratch, f"{name}-{size}.xml") if op == "write-xml" and i == 0 else None
            times = run_driver(command, op, set_file(args.sets, size, form), args.repeat, out)
            first_wall.append(times["wall_ms"][0])
            first_cpu.append(times["cpu_ms"][0])
            rep_wall += times["wall_ms"][1:]
            rep_cpu += times["cpu_ms"][1:]
        figures[name] = {
            "first_wall": statistics.median(first_wall),
            "first_cpu": statistics.median(first_cpu),
            "rep_wall": statistics.median(rep_wall) if rep_wall else float("nan"),
            "rep_cpu": statistics.median(rep_cpu) if rep_cpu else float("nan"),
        }
    return figures


def time_command(command, runs):
    """Median wall and processor milliseconds of a whole command."""
    wall, cpu = [], []
    for _ in range(runs):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        wall.append((time.perf_counter() - start) * 1e3)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu.append((after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime) * 1e3)
    return statistics.median(wall), statistics.median(cpu)


def print_driver_table(rows):
    print("| set | operation | timing | ours ms | plistlib ms | libplist ms | plistlib / ours | ours / libplist |")
    print("| --- | --- | --- | ---: | ---: | ---: | ---: | ---: |")
    for size, op, figures in rows:
        for key, label in (("first_wall", "first, wall"), ("first_cpu", "first, cpu"), ("rep_wall", "repeated, wall"),
                           ("rep_cpu", "repeated, cpu")):
            ours, py, lp = (figures[name][key] for name in ("ours", "plistlib", "libplist"))
            print(f"| {size:,} | {op} | {label} | {ours:.1f} | {py:.1f} | {lp:.1f} | {py / ours:.1f}x | "
                  f"{ours / lp:.2f}x |")


def print_command_table(args, scratch):
    print()
    print("Whole commands, read a file and write it as XML (median of each, ms wall / ms cpu):")
    print()
    print("| set | input | ours (plist_tool convert) | plistlib (python3) | plistutil |")
    print("| --- | --- | ---: | ---: | ---: |")
    out = os.path.join(scratch, "converted.xml")
    python = [sys.executable, "-c", "import plistlib,sys; d=plistlib.load(open(sys.argv[1],'rb')); "
              "plistlib.dump(d, open(sys.argv[2],'wb'), fmt=plistlib.FMT_XML, sort_keys=True)"]
    for size in args.sizes:
        for form in ("xml", "binary"):
            path = set_file(args.sets, size, form)
            cells = [time_command(command, args.runs) for command in (
                [args.tool, "convert", path, out], python + [path, out],
                ["plistutil", "-i", path, "-o", out, "-f", "xml"])]
            texts = [f"{w:.0f} / {c:.0f}" for w, c in cells]
            if form == "xml":
                texts[2] += " *"
            print(f"| {size:,} | {form} | " + " | ".join(texts) + " |")
    print()
    print("* plistutil copies the file without reading it when input and output are both XML.")


def print_layout_check(args, scratch):
    print()
    for size in args.sizes:
        with open(set_file(args.sets, size, "xml"), "rb") as f:
            expected = f.read()  # the sets are plistlib's own sorted XML dump
        for name in ("ours", "plistlib", "libplist"):
            path = os.path.join(scratch, f"{name}-{size}.xml")
            if os.path.exists(path):
                with open(path, "rb") as f:
                    same = f.read() == expected
                print(f"layout {size:,} {name}: {'identical to' if same else 'differs from'} plistlib's sorted dump")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--sets", required=True)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--libplist", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--sizes", default="1000,10000,100000")
    args = parser.parse_args()
    args.sizes = [int(s) for s in args.sizes.split(",")]
    print(f"machine: {os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f} at start; "
          f"{args.runs} fresh processes per figure, {args.repeat} runs in each")
    print()
    with tempfile.TemporaryDirectory() as scratch:
        rows = []
        for size in args.sizes:
            for op, form in OPERATIONS:
                rows.append((size, op, time_drivers(args, size, op, form, scratch)))
        print_driver_table(rows)
        print_layout_check(args, scratch)
        print_command_table(args, scratch)
    print()
    print(f"load average {os.getloadavg()[0]:.1f} at the end")


if __name__ == "__main__":
    main()
