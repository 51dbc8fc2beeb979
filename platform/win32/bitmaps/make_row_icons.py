#!/usr/bin/env python3
"""Writes the four 16 x 16, 16-colour row icons of the disassembly window into this
folder (the resource script compiles them as bitmaps 119, 117, 118 and 120):

  row_plain.bmp     an empty row
  row_pc.bmp        the row at pc: a yellow arrow pointing at the instruction
  row_bp.bmp        a row with an execution breakpoint: a red dot
  row_pc_bp.bmp     both: the arrow drawn over the dot

Run it again after changing a picture; the .bmp files are kept in the repository so
that a build needs no Python.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# The 16 colours of the standard Windows palette (R, G, B).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_RED, WHITE, RED, YELLOW, GREY = 0, 1, 15, 9, 11, 8

DOT = [  # a filled circle of radius 5.5 around (7.5, 7.5): 1 = edge, 2 = inside
    "................",
    "................",
    ".....111111.....",
    "....12222221....",
    "...1222222221...",
    "..122222222221..",
    "..122222222221..",
    "..122222222221..",
    "..122222222221..",
    "..122222222221..",
    "..122222222221..",
    "...1222222221...",
    "....12222221....",
    ".....111111.....",
    "................",
    "................",
]
ARROW = [  # an arrow pointing right: 1 = outline, 2 = fill
    "................",
    "................",
    "................",
    "........1.......",
    "........11......",
    "........121.....",
    ".111111112 1....",
    ".12222222222 1..",
    ".12222222222 1..",
    ".111111112 1....",
    "........121.....",
    "........11......",
    "........1.......",
    "................",
    "................",
    "................",
]


def arrow_rows():
    # The spaces in the drawing above are fill as well (kept apart for legibility).
    return [row.replace(" ", "2") for row in ARROW]


def picture(layers):
    pixels = [[WHITE] * 16 for _ in range(16)]
    for rows, colours in layers:
        for y, row in enumerate(rows):
            for x, c in enumerate(row):
                if c in colours:
                    pixels[y][x] = colours[c]
    return pixels


def write_bmp(name, pixels):
    rows = b""
    for y in range(15, -1, -1):  # bottom-up
        row = pixels[y]
        rows += bytes((row[x] << 4) | row[x + 1] for x in range(0, 16, 2))
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, 16, 16, 1, 4, 0, len(rows), 2835, 2835, 16, 16)
    offset = 14 + len(info) + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(header + info + palette + rows)


def main():
    dot = (DOT, {"1": DARK_RED, "2": RED})
    arrow = (arrow_rows(), {"1": BLACK, "2": YELLOW})
    write_bmp("row_plain.bmp", picture([]))
    write_bmp("row_pc.bmp", picture([arrow]))
    write_bmp("row_bp.bmp", picture([dot]))
    write_bmp("row_pc_bp.bmp", picture([dot, arrow]))


if __name__ == "__main__":
    main()
