#!/usr/bin/env python3
"""Writes the application icon as a macOS icon file (.icns) and a Windows icon file (.ico), drawn from the same list
of shapes as the desktop icons (make_icon.py), with only the standard library. Every entry holds a PNG image.
Usage: scripts/make_platform_icons.py <output .icns> <output .ico>
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from make_icon import CANVAS, SAMPLES, SHAPES  # noqa: E402
from shape_raster import png_bytes, render  # noqa: E402

# macOS: the entry type of each PNG size (16, 32, 64, 128, 256 and 512 pixels a side)
ICNS_TYPES = ((16, b"icp4"), (32, b"icp5"), (64, b"icp6"), (128, b"ic07"), (256, b"ic08"), (512, b"ic09"))
# Windows: the sizes Explorer and the task bar pick from
ICO_SIZES = (16, 24, 32, 48, 64, 128, 256)


def icon_png(size, cache={}):
    if size not in cache:
        scale = CANVAS / size
        # the large sizes have pixels enough for their edges; fewer samples keep the build quick
        samples = SAMPLES if size <= 128 else 2
        cache[size] = png_bytes(render(SHAPES, size, size, lambda v: v * scale, samples))
    return cache[size]


def icns_bytes():
    entries = b"".join(kind + struct.pack(">I", 8 + len(icon_png(size))) + icon_png(size) for size, kind in ICNS_TYPES)
    return b"icns" + struct.pack(">I", 8 + len(entries)) + entries


def ico_bytes():
    header = struct.pack("<HHH", 0, 1, len(ICO_SIZES))
    directory = b""
    images = b""
    offset = 6 + 16 * len(ICO_SIZES)
    for size in ICO_SIZES:
        data = icon_png(size)
        # a side of 256 is written as 0; planes 1, 32 bits per pixel
        side = 0 if size == 256 else size
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset + len(images))
        images += data
    return header + directory + images


def write(path, data):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_platform_icons.py <output .icns> <output .ico>")
    write(sys.argv[1], icns_bytes())
    write(sys.argv[2], ico_bytes())


if __name__ == "__main__":
    main()
