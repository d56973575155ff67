#!/usr/bin/env python3
"""Draws the application icon (a table sheet with a music note) as one SVG and as PNGs of the usual theme sizes.

Both forms come from the same list of shapes, so they always match. Only the standard library is used.
Usage: scripts/make_icon.py [output folder, default packaging/icons]
"""
import math
import os
import struct
import sys
import zlib

ICON_ID = "org.example.Velmora"
CANVAS = 256
SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
SAMPLES = 4  # sub-samples per pixel side, for smooth edges

PURPLE = (107, 74, 148, 255)
SHEET = (246, 241, 251, 255)
HEADER = (183, 154, 214, 255)
ROW = (217, 201, 236, 255)
ORANGE = (245, 170, 40, 255)

# Shapes in drawing order on a 256 x 256 canvas.
SHAPES = [
    ("rrect", (16, 16, 224, 224, 44), PURPLE),
    ("rrect", (52, 52, 152, 152, 14), SHEET),
    ("rrect", (52, 52, 152, 32, 14), HEADER),
    ("rrect", (52, 70, 152, 14, 0), HEADER),
    ("rrect", (68, 102, 88, 9, 4), ROW),
    ("rrect", (68, 126, 88, 9, 4), ROW),
    ("rrect", (68, 150, 70, 9, 4), ROW),
    ("rrect", (68, 174, 44, 9, 4), ROW),
    ("ellipse", (150, 184, 27, 19, -25), ORANGE),
    ("rrect", (167, 92, 13, 94, 0), ORANGE),
    ("poly", ((167, 92), (180, 92), (214, 124), (206, 140), (180, 116)), ORANGE),
]


def inside_rrect(px, py, params):
    x, y, w, h, r = params
    if not (x <= px <= x + w and y <= py <= y + h):
        return False
    # only the corner squares need the distance test
    cx = min(max(px, x + r), x + w - r)
    cy = min(max(py, y + r), y + h - r)
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def inside_ellipse(px, py, params):
    cx, cy, rx, ry, degrees = params
    a = math.radians(degrees)
    dx, dy = px - cx, py - cy
    # undo the rotation the SVG applies around the centre
    ux = dx * math.cos(a) + dy * math.sin(a)
    uy = -dx * math.sin(a) + dy * math.cos(a)
    return (ux / rx) ** 2 + (uy / ry) ** 2 <= 1.0


def inside_poly(px, py, points):
    inside = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def bounds(kind, params):
    if kind == "rrect":
        x, y, w, h, _ = params
        return x, y, x + w, y + h
    if kind == "ellipse":
        cx, cy, rx, ry, _ = params
        r = max(rx, ry)
        return cx - r, cy - r, cx + r, cy + r
    xs = [p[0] for p in params]
    ys = [p[1] for p in params]
    return min(xs), min(ys), max(xs), max(ys)


TESTS = {"rrect": inside_rrect, "ellipse": inside_ellipse, "poly": inside_poly}


def render(size):
    """Returns rows of RGBA tuples: each pixel averages SAMPLES^2 points, each point takes the topmost shape."""
    scale = CANVAS / size
    boxes = [tuple(v / scale for v in bounds(kind, params)) for kind, params, _ in SHAPES]
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            candidates = [i for i, (x0, y0, x1, y1) in enumerate(boxes) if x0 - 1 <= x <= x1 and y0 - 1 <= y <= y1]
            total = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    cx = (x + (sx + 0.5) / SAMPLES) * scale
                    cy = (y + (sy + 0.5) / SAMPLES) * scale
                    for i in reversed(candidates):
                        kind, params, colour = SHAPES[i]
                        if TESTS[kind](cx, cy, params):
                            # accumulate premultiplied colour
                            alpha = colour[3] / 255.0
                            for c in range(3):
                                total[c] += colour[c] * alpha
                            total[3] += alpha
                            break
            n = SAMPLES * SAMPLES
            alpha = total[3] / n
            if alpha == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(total[c] / total[3]) for c in range(3)) + (round(alpha * 255),))
        rows.append(row)
    return rows


def png_bytes(rows):
    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def svg_text():
    def hex_colour(colour):
        return "#%02x%02x%02x" % colour[:3]

    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
             % (CANVAS, CANVAS, CANVAS, CANVAS)]
    for kind, params, colour in SHAPES:
        fill = hex_colour(colour)
        if kind == "rrect":
            x, y, w, h, r = params
            lines.append('  <rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"/>' % (x, y, w, h, r, fill))
        elif kind == "ellipse":
            cx, cy, rx, ry, degrees = params
            lines.append('  <ellipse cx="%g" cy="%g" rx="%g" ry="%g" transform="rotate(%g %g %g)" fill="%s"/>'
                         % (cx, cy, rx, ry, degrees, cx, cy, fill))
        else:
            points = " ".join("%g,%g" % p for p in params)
            lines.append('  <polygon points="%s" fill="%s"/>' % (points, fill))
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join("packaging", "icons")
    write(os.path.join(out, "hicolor", "scalable", "apps", ICON_ID + ".svg"), svg_text().encode("utf-8"))
    for size in SIZES:
        name = os.path.join(out, "hicolor", "%dx%d" % (size, size), "apps", ICON_ID + ".png")
        write(name, png_bytes(render(size)))


if __name__ == "__main__":
    main()
