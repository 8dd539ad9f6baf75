#!/usr/bin/python3
"""Draws the built-in pictures of CWXTools into this folder (run by hand; the files are kept).

Mode pictures 117-123 (32 x 32) and 124-130 (64 x 64): a white square with rounded corners on a
magenta surround, with a black glyph: a speaker struck through (1), with small circles (2), with
sound lines (3), large with musical notes (4); with three straight lines, three wavy lines and a
bracket (5-7, 32 x 32) or followed by the digit 5, 6 or 7 (64 x 64). 8-bit RGB PNG.

Tree pictures 106: five 16 x 15 pictures side by side on green (0x00FF00, the mask): open folder,
closed folder, program, unused, file. 4-bit BMP with the 16-colour palette.

Only the standard library: shapes are sampled 4 x 4 times per pixel to smooth the glyph's edges.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
MAGENTA = (255, 0, 255)
WHITE = (255, 255, 255)
SAMPLES = 4


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def in_polygon(px, py, points):
    inside = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


# Shapes in unit coordinates (0..1 across the picture); each is a test (x, y) -> bool.
def polygon(*points):
    return lambda x, y: in_polygon(x, y, points)


def stroke(width, *points):
    half = width / 2
    return lambda x, y: any(seg_dist(x, y, *points[i], *points[i + 1]) <= half for i in range(len(points) - 1))


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) <= r


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def arc(cx, cy, r, width, start, end):
    """A ring of the width from angle start to end (degrees, 0 to the right, counter-clockwise up)."""
    def test(x, y):
        if abs(math.hypot(x - cx, y - cy) - r) > width / 2:
            return False
        angle = math.degrees(math.atan2(cy - y, x - cx))
        return start <= angle <= end
    return test


def wave(x0, x1, y, amplitude, width, periods=1.5):
    steps = 24
    points = [(x0 + (x1 - x0) * i / steps, y - amplitude * math.sin(2 * math.pi * periods * i / steps)) for i in range(steps + 1)]
    return stroke(width, *points)


def speaker(scale=1.0, dx=0.0, dy=0.0):
    """A speaker facing right: a box and a cone, around (0.33, 0.5) by default."""
    def p(x, y):
        return (0.33 + (x - 0.33) * scale + dx, 0.5 + (y - 0.5) * scale + dy)
    return [polygon(p(0.16, 0.40), p(0.27, 0.40), p(0.27, 0.60), p(0.16, 0.60)),
            polygon(p(0.25, 0.40), p(0.42, 0.24), p(0.45, 0.24), p(0.45, 0.76), p(0.42, 0.76), p(0.25, 0.60))]


def digit(d, x0, y0, w, h, width):
    """A digit drawn as strokes in the box (x0, y0, w, h)."""
    L, R, T, M, B = x0, x0 + w, y0, y0 + h / 2, y0 + h
    if d == 5:
        return [stroke(width, (R, T), (L, T), (L, M), (R - w * 0.25, M)),
                arc(R - w * 0.45, M + h * 0.25, h * 0.25, width, -90, 90),
                stroke(width, (R - w * 0.45, B), (L, B))]
    if d == 6:
        return [arc(x0 + w / 2, M + h * 0.25, min(w / 2, h * 0.25), width, -180, 180),
                stroke(width, (L + width / 2, M + h * 0.25), (L + width / 2, M - h * 0.05)),
                arc(x0 + w * 0.95, M - h * 0.05, w * 0.95 - width / 2, width, 90, 180)]
    if d == 7:
        return [stroke(width, (L, T), (R, T), (L + w * 0.3, B))]
    raise ValueError(d)


def glyphs(mode, big):
    lw = 0.06 if big else 0.075
    shapes = []
    if mode == 1:
        shapes = speaker(1.0, 0.1, 0.0) + [stroke(lw * 1.2, (0.16, 0.80), (0.84, 0.20))]
    elif mode == 2:
        shapes = speaker() + [disc(0.58, 0.5, 0.045), disc(0.70, 0.36, 0.045), disc(0.70, 0.64, 0.045), disc(0.82, 0.5, 0.045)]
    elif mode == 3:
        shapes = speaker() + [arc(0.45, 0.5, 0.15, lw, -45, 45), arc(0.45, 0.5, 0.29, lw, -45, 45)]
    elif mode == 4:
        shapes = speaker(1.3, -0.05, 0.0)
        # Two notes joined by a beam.
        shapes += [ellipse(0.63, 0.70, 0.07, 0.05), ellipse(0.80, 0.64, 0.07, 0.05),
                   stroke(lw * 0.8, (0.69, 0.70), (0.69, 0.28)), stroke(lw * 0.8, (0.86, 0.64), (0.86, 0.22)),
                   stroke(lw * 1.6, (0.69, 0.30), (0.86, 0.24))]
    elif mode in (5, 6, 7) and big:
        shapes = speaker(1.0, -0.06, 0.0) + digit(mode, 0.55, 0.26, 0.26, 0.48, 0.085)
    elif mode == 5:
        shapes = speaker() + [stroke(lw, (0.56, y), (0.84, y)) for y in (0.34, 0.5, 0.66)]
    elif mode == 6:
        shapes = speaker() + [wave(0.55, 0.86, y, 0.035, lw) for y in (0.32, 0.5, 0.68)]
    elif mode == 7:
        shapes = speaker() + [stroke(lw, (0.62, 0.24), (0.74, 0.24), (0.74, 0.76), (0.62, 0.76))]
    return shapes


def mode_picture(mode, size):
    radius = size * 0.18
    inset = size / 32
    pixels = []
    shapes = glyphs(mode, size >= 64)
    for py in range(size):
        row = []
        for px in range(size):
            # The white face: a square with rounded corners, a hard edge against the magenta.
            cx, cy = px + 0.5, py + 0.5
            lo, hi = inset + radius, size - inset - radius
            qx = min(max(cx, lo), hi)
            qy = min(max(cy, lo), hi)
            if cx < inset or cy < inset or cx > size - inset or cy > size - inset or math.hypot(cx - qx, cy - qy) > radius:
                row.append(MAGENTA)
                continue
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    if any(shape(x, y) for shape in shapes):
                        hits += 1
            level = round(255 * (1 - hits / (SAMPLES * SAMPLES)))
            row.append((level, level, level))
        pixels.append(row)
    return pixels


def write_png(path, pixels):
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


# The 16-colour palette, as (red, green, blue), with one letter per colour for the drawings.
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
           (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
LETTERS = {"k": 0, "o": 3, "n": 4, "s": 7, "d": 8, "g": 10, "y": 11, "b": 12, "c": 14, "w": 15, ".": 10}

TREE = [
    # 0: open folder
    ["................",
     "................",
     ".ooooo..........",
     "oyyyyyo.........",
     "oyyyyyyoooooo...",
     "oyyyyyyyyyyyo...",
     "oyyyoooooooooooo",
     "oyyoyyyyyyyyyyyo",
     "oyoyyyyyyyyyyyo.",
     "oyoyyyyyyyyyyyo.",
     "ooyyyyyyyyyyyo..",
     "ooyyyyyyyyyyyo..",
     "ooooooooooooo...",
     "................",
     "................"],
    # 1: closed folder
    ["................",
     "................",
     ".ooooo..........",
     "oyyyyyo.........",
     "oooooooooooooo..",
     "oyyyyyyyyyyyyo..",
     "oyyyyyyyyyyyyo..",
     "oyyyyyyyyyyyyo..",
     "oyyyyyyyyyyyyo..",
     "oyyyyyyyyyyyyo..",
     "oyyyyyyyyyyyyo..",
     "oyyyyyyyyyyyyo..",
     "oooooooooooooo..",
     "................",
     "................"],
    # 2: program: a window with a blue title bar
    ["................",
     "................",
     "kkkkkkkkkkkkkkk.",
     "knnnnnnnnnnnwnk.",
     "knnnnnnnnnnnnnk.",
     "kkkkkkkkkkkkkkk.",
     "kwwwwwwwwwwwwwk.",
     "kwsssswwwwwwwwk.",
     "kwwwwwwwwwwwwwk.",
     "kwsssssswwwwwwk.",
     "kwwwwwwwwwwwwwk.",
     "kwwwwwwwwwwwwwk.",
     "kkkkkkkkkkkkkkk.",
     "................",
     "................"],
    # 3: not used
    ["................"] * 15,
    # 4: a file: a page with a folded corner and lines of text
    ["................",
     "..kkkkkkkk......",
     "..kwwwwwwkk.....",
     "..kwwwwwwkwk....",
     "..kwwwwwwkkkk...",
     "..kwsssssswwk...",
     "..kwwwwwwwwwk...",
     "..kwsssssssswk..",
     "..kwwwwwwwwwwk..",
     "..kwssssssswwk..",
     "..kwwwwwwwwwwk..",
     "..kwsssswwwwwk..",
     "..kwwwwwwwwwwk..",
     "..kkkkkkkkkkkk..",
     "................"],
]


def write_tree_bmp(path):
    width, height = 80, 15
    rows = []
    for y in range(height - 1, -1, -1):  # bottom row first
        indices = []
        for picture in TREE:
            line = picture[y]
            assert len(line) == 16, (picture, y)
            indices += [LETTERS[c] for c in line]
        data = bytes((indices[i] << 4) | indices[i + 1] for i in range(0, width, 2))
        rows.append(data + b"\0" * ((4 - len(data) % 4) % 4))
    pixels = b"".join(rows)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    offset = 14 + 40 + len(palette)
    header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(pixels), 2835, 2835, 16, 0)
    with open(path, "wb") as out:
        out.write(header + info + palette + pixels)


def main():
    for mode in range(1, 8):
        write_png(os.path.join(HERE, "mode%d_32.png" % mode), mode_picture(mode, 32))
        write_png(os.path.join(HERE, "mode%d_64.png" % mode), mode_picture(mode, 64))
    write_tree_bmp(os.path.join(HERE, "tree.bmp"))


if __name__ == "__main__":
    main()
