#!/usr/bin/env python3
"""Draws the application icon (a table sheet with a music note) as one SVG and as PNGs of the usual theme sizes.

Both forms come from the same list of shapes, so they always match. Only the standard library is used.
Usage: scripts/make_icon.py [output folder, default packaging/icons]
"""
import os
import sys

from shape_raster import png_bytes, render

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
        scale = CANVAS / size
        write(name, png_bytes(render(SHAPES, size, size, lambda v: v * scale, SAMPLES)))


if __name__ == "__main__":
    main()
