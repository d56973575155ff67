"""Draws lists of simple shapes (rounded rectangles, rotated ellipses, polygons) into RGBA pixels and PNG bytes,
with only the standard library; used by the scripts that draw the program's pictures.

A shape is (kind, params, colour): ("rrect", (x, y, w, h, radius)), ("ellipse", (cx, cy, rx, ry, degrees)) or
("poly", ((x, y), ...)), in the picture's own units, with an RGBA colour; later shapes cover earlier ones.
"""
import math
import struct
import zlib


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
    # undo the rotation an SVG applies around the centre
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


def render(shapes, width, height, to_units, samples):
    """Rows of RGBA tuples, width x height pixels; `to_units` turns a pixel coordinate into the shapes' units.
    Each pixel averages samples^2 points, each point taking the topmost shape that holds it."""
    boxes = [bounds(kind, params) for kind, params, _ in shapes]
    rows = []
    for y in range(height):
        top, bottom = to_units(y), to_units(y + 1)
        row_shapes = [i for i, (_, y0, _, y1) in enumerate(boxes) if y0 <= bottom and top <= y1]
        row = []
        for x in range(width):
            left, right = to_units(x), to_units(x + 1)
            candidates = [i for i in row_shapes if boxes[i][0] <= right and left <= boxes[i][2]]
            total = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    cx = to_units(x + (sx + 0.5) / samples)
                    cy = to_units(y + (sy + 0.5) / samples)
                    for i in reversed(candidates):
                        kind, params, colour = shapes[i]
                        if TESTS[kind](cx, cy, params):
                            # accumulate premultiplied colour
                            alpha = colour[3] / 255.0
                            for c in range(3):
                                total[c] += colour[c] * alpha
                            total[3] += alpha
                            break
            alpha = total[3] / (samples * samples)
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
