#!/usr/bin/env python3
"""Draws resources/Tivorn.png: a friendly owl on a branch above a music note, our own picture, with only the
standard library.

The dialog shows the picture within 140 x 275 pixels, at 100 x 275; it is drawn at three times that size so it
stays sharp when the screen has a device pixel ratio of 1.5 or 2, and it is tall and narrow so the texts beside
it keep enough width. Usage: scripts/make_tivorn.py [output file, default resources/Tivorn.png]
"""
import sys

from shape_raster import png_bytes, render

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


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/Tivorn.png"
    with open(out, "wb") as f:
        f.write(png_bytes(render(SHAPES, SHOWN_W * SCALE, SHOWN_H * SCALE, lambda v: v / SCALE, SAMPLES)))


if __name__ == "__main__":
    main()
