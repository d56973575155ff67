#!/usr/bin/env python3
"""Draws resources/Tivorn.png: a small friendly owl, our own picture, with only the standard library."""
import math
import struct
import sys
import zlib

W, H = 140, 180


def inside_ellipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def pixel(x, y):
    # transparent background
    colour = (0, 0, 0, 0)
    if inside_ellipse(x, y, 70, 105, 58, 70):          # body
        colour = (122, 86, 160, 255)
    if inside_ellipse(x, y, 70, 125, 36, 45):          # belly
        colour = (230, 214, 245, 255)
    for ex in (46, 94):
        if inside_ellipse(x, y, ex, 78, 20, 20):       # eye whites
            colour = (255, 255, 255, 255)
        if inside_ellipse(x, y, ex + 3, 80, 9, 9):     # pupils
            colour = (40, 30, 60, 255)
        if inside_ellipse(x, y, ex + 6, 76, 3, 3):     # sparkle
            colour = (255, 255, 255, 255)
    if abs(x - 70) <= (y - 92) * 0.6 and 92 <= y <= 106:  # beak
        colour = (245, 170, 40, 255)
    for side in (-1, 1):                               # ear tufts
        tx = 70 + side * 40
        if 25 <= y <= 50 and abs(x - tx) <= (y - 25) * 0.5:
            colour = (122, 86, 160, 255)
    for fx in (52, 88):                                # feet
        if inside_ellipse(x, y, fx, 172, 12, 6):
            colour = (245, 170, 40, 255)
    # a music note on the belly
    if inside_ellipse(x, y, 64, 140, 7, 5) or (70 <= x <= 72 and 112 <= y <= 140):
        colour = (122, 86, 160, 255)
    return colour


def png(width, height, rows):
    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/Tivorn.png"
    rows = [[pixel(x, y) for x in range(W)] for y in range(H)]
    with open(out, "wb") as f:
        f.write(png(W, H, rows))


if __name__ == "__main__":
    main()
