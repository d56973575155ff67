#!/usr/bin/env python3
"""Fails when an include in src/ points from a folder to a higher one.

The order of the folders is read from CONTRIBUTING.md, from the line that starts with "Layers, bottom to top:",
so it is written down in one place. Usage: check_layers.py [project root]
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
guide = (root / "CONTRIBUTING.md").read_text(encoding="utf-8")
match = re.search(r"^Layers, bottom to top:(.*)$", guide, re.MULTILINE)
if not match:
    sys.exit("CONTRIBUTING.md has no line 'Layers, bottom to top: ...'")
layers = re.findall(r"`(\w+)`", match.group(1))
rank = {name: i for i, name in enumerate(layers)}

src = root / "src"
folders = sorted(p.name for p in src.iterdir() if p.is_dir())
unlisted = [f for f in folders if f not in rank]
problems = [f"src/{f}/ is not in the layer order of CONTRIBUTING.md" for f in unlisted]

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
for path in sorted(src.rglob("*")):
    if path.suffix not in (".h", ".cpp", ".in") or path.parent == src:
        continue
    folder = path.relative_to(src).parts[0]
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        m = include.match(line)
        if not m:
            continue
        target = m.group(1)
        where = f"{path.relative_to(root)}:{number}"
        if "/" not in target:
            if not (path.parent / target).exists():
                problems.append(f"{where}: \"{target}\" is not in its own folder; name the folder")
            continue
        to = target.split("/")[0]
        if to not in rank:
            problems.append(f"{where}: \"{target}\" names no layer")
        elif folder in rank and rank[to] > rank[folder]:
            problems.append(f"{where}: {folder} (layer {rank[folder]}) includes \"{target}\" from the higher layer {to}")

for p in problems:
    print(p)
if problems:
    sys.exit(1)
print("layers: " + " < ".join(layers) + f"; every include in src/ points down or sideways")
