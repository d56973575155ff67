#!/usr/bin/env python3
"""Draws resources/Tivorn.png: a friendly owl on a branch above a music note, our own picture, with only the
standard library.

The dialog shows the picture within 140 x 275 pixels, at 100 x 275; it is drawn at three times that size so it
stays sharp when the screen has a device pixel ratio of 1.5 or 2, and it is tall and narrow so the texts beside
it keep enough width. Usage: scripts/make_tivorn.py [output file, default resources/Tivorn.png]
"""
import math
import struct
import sys
import zlib

SHOWN_W, SHOWN_H = 100, 275  # the picture's shape, in the dialog's pixels
SCALE = 3                    # pixels drawn per shown pixel
SAMPLES = 3                  # sub-samples per pixel side, for smooth edges

PURPLE = (122, 86, 160, 255)
LILAC = (230, 214, 245, 255)
WHITE = (255, 255, 255, 255)
DARK = (40, 30, 60, 255)
ORANGE = (245, 170, 40, 255)
BROWN = (120, 84, 52, 255)

# Shapes in drawing order, in shown pixels (100 x 275).
SHAPES = [
    ("poly", ((14, 34), (20, 4), (36, 24)), PURPLE),                 # ear tufts
    ("poly", ((86, 34), (80, 4), (64, 24)), PURPLE),
    ("ellipse", (50, 72, 42, 52, 0), PURPLE),                        # body
    ("ellipse", (50, 90, 27, 32, 0), LILAC),                         # belly
    ("ellipse", (33, 55, 14, 14, 0), WHITE),                         # eyes
    ("ellipse", (67, 55, 14, 14, 0), WHITE),
    ("ellipse", (35, 57, 6.5, 6.5, 0), DARK),
    ("ellipse", (69, 57, 6.5, 6.5, 0), DARK),
    ("ellipse", (37.5, 54, 2, 2, 0), WHITE),
    ("ellipse", (71.5, 54, 2, 2, 0), WHITE),
    ("poly", ((44, 66), (56, 66), (50, 78)), ORANGE),                # beak
    ("ellipse", (50, 96, 4, 3, 0), PURPLE),                          # a small note on the belly
    ("rrect", (53, 80, 1.6, 16, 0), PURPLE),
    ("rrect", (3, 124, 94, 8, 4), BROWN),                            # branch
    ("ellipse", (38, 124, 8, 4, 0), ORANGE),                         # feet
    ("ellipse", (62, 124, 8, 4, 0), ORANGE),
    ("rrect", (58, 140, 7, 100, 0), PURPLE),                         # the big note: stem, flag, head
    ("poly", ((58, 140), (65, 140), (90, 168), (86, 184), (65, 160)), PURPLE),
    ("ellipse", (47, 243, 17, 12, -25), PURPLE),
    ("ellipse", (44, 240, 5, 3, -25), LILAC),
]


def inside_rrect(px, py, params):
    x, y, w, h, r = params
    if not (x <= px <= x + w and y <= py <= y + h):
        return False
    cx = min(max(px, x + r), x + w - r)
    cy = min(max(py, y + r), y + h - r)
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def inside_ellipse(px, py, params):
    cx, cy, rx, ry, degrees = params
    a = math.radians(degrees)
    dx, dy = px - cx, py - cy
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


def render():
    """Rows of RGBA tuples; each pixel averages SAMPLES^2 points, each point takes the topmost shape."""
    width, height = SHOWN_W * SCALE, SHOWN_H * SCALE
    boxes = [bounds(kind, params) for kind, params, _ in SHAPES]
    rows = []
    for y in range(height):
        sy0 = y / SCALE
        row_shapes = [i for i, (_, y0, _, y1) in enumerate(boxes) if y0 - 1 <= sy0 <= y1 + 1]
        row = []
        for x in range(width):
            sx0 = x / SCALE
            candidates = [i for i in row_shapes if boxes[i][0] - 1 <= sx0 <= boxes[i][2] + 1]
            if not candidates:
                row.append((0, 0, 0, 0))
                continue
            total = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    cx = (x + (sx + 0.5) / SAMPLES) / SCALE
                    cy = (y + (sy + 0.5) / SAMPLES) / SCALE
                    for i in reversed(candidates):
                        kind, params, colour = SHAPES[i]
                        if TESTS[kind](cx, cy, params):
                            alpha = colour[3] / 255.0
                            for c in range(3):
                                total[c] += colour[c] * alpha
                            total[3] += alpha
                            break
            alpha = total[3] / (SAMPLES * SAMPLES)
            if alpha == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(total[c] / total[3]) for c in range(3)) + (round(alpha * 255),))
        rows.append(row)
    return rows


def png(rows):
    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/Tivorn.png"
    with open(out, "wb") as f:
        f.write(png(render()))


if __name__ == "__main__":
    main()
