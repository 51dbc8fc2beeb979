#!/usr/bin/env python3
"""Draws the demo's pictures and writes them as two 16 KB ROM banks for the DMA blitter.

The blitter reads a ROM bank as 256 lines of 64 bytes, 4 pixels a byte (bits 7-6 first),
and copies a line of the bank into a column of the screen: so a bank is a 256 x 256 sheet
stored column by column, each column 256 rows deep. Shades: 0 white .. 3 black.

  title.bin    the title picture, 200 x 160, at sheet columns 0-199, with the panel's
               fixed texts and the key caps as they look while no button is held
  sprites.bin  the font (ASCII 32-127 in 8 x 8 cells, 32 to a row of cells), the ball
               (16 x 16 at row 32, column 0) and the touch mark (8 x 8 at row 32, column 16)
  layout.inc   where the picture has put things, for demo.asm: the key-cap table and the
               places of the texts the program writes

Usage: make_assets.py OUTPUT_DIRECTORY
"""
import math
import os
import sys

W, H = 200, 160

# The key caps: the button's byte and bit in the demo's keys variable (the P0 and P1 bits
# of its key scans), the cap's column and row, where the caption starts, the caption.
CAP_W, CAP_H = 17, 8
CAPS = [
    (0, 0x01, 4, 123, 3, "UP"), (0, 0x02, 22, 123, 3, "DN"), (0, 0x04, 40, 123, 3, "LT"),
    (0, 0x08, 58, 123, 3, "RT"), (0, 0x20, 76, 123, 3, "F1"), (0, 0x10, 94, 123, 3, "F2"),
    (0, 0x40, 4, 132, 3, "F3"), (1, 0x04, 22, 132, 3, "F4"), (0, 0x80, 40, 132, 5, "A "),
    (1, 0x01, 58, 132, 5, "S "), (1, 0x02, 76, 132, 5, "Z "), (1, 0x08, 94, 132, 5, "X "),
]
# Fixed texts of the panel, and where the program writes after them.
LABELS = [(124, 123, "FRAME"), (124, 132, "TOUCH"), (4, 141, "SERIAL:"),
          (4, 150, "PRESS A KEY, TOUCH THE SCREEN")]
PLACES = {"FRAME_X": 160, "FRAME_Y": 123, "TOUCH_X": 160, "TOUCH_Y": 132, "RX_X": 46, "RX_Y": 141}

# A 5 x 7 font of our own, one string of five characters per row ('#' = ink).
FONT = {
    ' ': ["     "] * 7,
    '!': ["  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "],
    '"': [" # # ", " # # ", "     ", "     ", "     ", "     ", "     "],
    '#': [" # # ", "#####", " # # ", " # # ", " # # ", "#####", " # # "],
    '$': ["  #  ", " ####", "# #  ", " ### ", "  # #", "#### ", "  #  "],
    '%': ["##   ", "##  #", "   # ", "  #  ", " #   ", "#  ##", "   ##"],
    '&': [" ##  ", "#  # ", "# #  ", " #   ", "# # #", "#  # ", " ## #"],
    "'": ["  #  ", "  #  ", "     ", "     ", "     ", "     ", "     "],
    '(': ["   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "],
    ')': [" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "],
    '*': ["     ", "# # #", " ### ", "#####", " ### ", "# # #", "     "],
    '+': ["     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "],
    ',': ["     ", "     ", "     ", "     ", "  ## ", "   # ", "  #  "],
    '-': ["     ", "     ", "     ", "#####", "     ", "     ", "     "],
    '.': ["     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "],
    '/': ["     ", "    #", "   # ", "  #  ", " #   ", "#    ", "     "],
    '0': [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
    '1': ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    '2': [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    '3': ["#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "],
    '4': ["   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "],
    '5': ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    '6': ["  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "],
    '7': ["#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "],
    '8': [" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "],
    '9': [" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "],
    ':': ["     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "],
    ';': ["     ", " ##  ", " ##  ", "     ", " ##  ", "  #  ", " #   "],
    '<': ["   # ", "  #  ", " #   ", "#    ", " #   ", "  #  ", "   # "],
    '=': ["     ", "     ", "#####", "     ", "#####", "     ", "     "],
    '>': [" #   ", "  #  ", "   # ", "    #", "   # ", "  #  ", " #   "],
    '?': [" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "],
    '@': [" ### ", "#   #", "    #", " ## #", "# # #", "# # #", " ### "],
    'A': [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    'B': ["#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "],
    'C': [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    'D': ["###  ", "#  # ", "#   #", "#   #", "#   #", "#  # ", "###  "],
    'E': ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    'F': ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "],
    'G': [" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"],
    'H': ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    'I': [" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    'J': ["  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "],
    'K': ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    'L': ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    'M': ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
    'N': ["#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"],
    'O': [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    'P': ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    'Q': [" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"],
    'R': ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    'S': [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    'T': ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    'U': ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    'V': ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    'W': ["#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "],
    'X': ["#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"],
    'Y': ["#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
    'Z': ["#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"],
    '[': [" ### ", " #   ", " #   ", " #   ", " #   ", " #   ", " ### "],
    '\\': ["     ", "#    ", " #   ", "  #  ", "   # ", "    #", "     "],
    ']': [" ### ", "   # ", "   # ", "   # ", "   # ", "   # ", " ### "],
    '^': ["  #  ", " # # ", "#   #", "     ", "     ", "     ", "     "],
    '_': ["     ", "     ", "     ", "     ", "     ", "     ", "#####"],
    '`': [" #   ", "  #  ", "     ", "     ", "     ", "     ", "     "],
    '{': ["   # ", "  #  ", "  #  ", " #   ", "  #  ", "  #  ", "   # "],
    '|': ["  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    '}': [" #   ", "  #  ", "  #  ", "   # ", "  #  ", "  #  ", " #   "],
    '~': ["     ", "     ", " #   ", "# # #", "   # ", "     ", "     "],
}


def glyph(ch):
    """The rows of a character; lower case is drawn as upper case, unknown ones as '?'."""
    if 'a' <= ch <= 'z':
        ch = ch.upper()
    return FONT.get(ch, FONT['?'])


class Sheet:
    """A picture of shades, written out in the blitter's ROM layout."""

    def __init__(self, width, height, fill=0):
        self.w, self.h = width, height
        self.px = [[fill] * width for _ in range(height)]

    def set(self, x, y, shade):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = shade

    def get(self, x, y):
        return self.px[y][x]

    def text(self, x, y, s, shade, scale=1):
        for i, ch in enumerate(s):
            rows = glyph(ch)
            for gy, row in enumerate(rows):
                for gx, c in enumerate(row):
                    if c == '#':
                        for sy in range(scale):
                            for sx in range(scale):
                                self.set(x + i * 6 * scale + gx * scale + sx, y + gy * scale + sy, shade)

    def bank(self):
        """256 lines (screen columns) of 64 bytes (256 rows, 4 to a byte)."""
        out = bytearray(16384)
        for x in range(min(self.w, 256)):
            for y in range(min(self.h, 256)):
                out[x * 64 + y // 4] |= (self.px[y][x] & 3) << (6 - 2 * (y % 4))
        return bytes(out)


BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def dither(x, y, level):
    """Shade for a level 0.0-3.0 by ordered dithering between the two nearest shades."""
    base = int(level)
    frac = level - base
    return min(3, base + (1 if frac * 16 > BAYER[y % 4][x % 4] else 0))


def title_picture():
    p = Sheet(W, H)
    # Sky: white at the top, light grey towards the horizon.
    for y in range(H):
        for x in range(W):
            p.set(x, y, dither(x, y, min(1.0, y / 110.0)))
    # A low sun with a dark rim, behind the mountains.
    cx, cy, r = 158, 78, 17
    for y in range(cy - r - 1, cy + r + 2):
        for x in range(cx - r - 1, cx + r + 2):
            d = math.hypot(x - cx, y - cy)
            if d <= r - 1.5:
                p.set(x, y, 0)
            elif d <= r:
                p.set(x, y, 2)
    # Far mountains (dark grey) and near hills (black), with a light snow line.
    for x in range(W):
        far = 92 - 14 * math.sin(x / 23.0) - 8 * math.sin(x / 9.0 + 1.0) - 5 * math.cos(x / 5.3)
        near = 108 - 6 * math.sin(x / 31.0 + 2.0) - 3 * math.sin(x / 7.0)
        for y in range(int(far), H):
            p.set(x, y, 2 if y > far + 2 else 1)
        for y in range(int(near), H):
            p.set(x, y, 3)
    # The title: large letters with a dark grey shadow and a white outline.
    title = "ZENTRIX"
    scale = 4
    tw = len(title) * 6 * scale - scale
    tx, ty = (W - tw) // 2, 8
    ink = Sheet(W, H, -1)
    ink.text(tx, ty, title, 3, scale)
    for y in range(H):
        for x in range(W):
            if ink.get(x, y) == 3:
                for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1), (-1, -1), (1, 1), (-1, 1), (1, -1)):
                    p.set(x + dx, y + dy, 0)
    for y in range(H):
        for x in range(W):
            if ink.get(x, y) == 3:
                p.set(x + 2, y + 2, 2)
    for y in range(H):
        for x in range(W):
            if ink.get(x, y) == 3:
                p.set(x, y, 3)
    # A band of light lines inside the letters, for a little depth.
    for y in range(ty + 4, ty + 7 * scale, 6):
        for x in range(W):
            if ink.get(x, y) == 3:
                p.set(x, y, 2)
    sub = "AN OPEN DEMO, ASSEMBLED HERE"
    p.text((W - len(sub) * 6 + 1) // 2, 42, sub, 3)
    # The panel for the program's text: white, framed in black.
    for y in range(118, H):
        for x in range(W):
            p.set(x, y, 0)
    for x in range(W):
        p.set(x, 118, 3)
        p.set(x, 120, 2)
        p.set(x, H - 1, 3)
    for y in range(118, H):
        p.set(0, y, 3)
        p.set(W - 1, y, 3)
    for x, y, text in LABELS:
        p.text(x, y, text, 3)
    for _, _, x, y, offset, caption in CAPS:
        p.text(x + offset, y, caption, 2)
    return p


def layout():
    lines = ["; Written by make_assets.py: where the title picture has put things.\n"]
    for name, value in PLACES.items():
        lines.append("%-12sEQU %d\n" % (name, value))
    lines.append("CAP_W       EQU %d\nCAP_H       EQU %d\nCAPS        EQU %d\n" % (CAP_W, CAP_H, len(CAPS)))
    lines.append("; Per cap: byte of keys, bit, column, row, where the caption starts, caption.\n")
    for i, (byte, bit, x, y, offset, caption) in enumerate(CAPS):
        lines.append("%-12sDB %d, %03Xh, %3d, %3d, %d, \"%s\"\n" % ("key_caps:" if i == 0 else "", byte, bit, x,
                                                                      y, offset, caption))
    return "".join(lines)


def sprites():
    s = Sheet(256, 256)
    for code in range(32, 128):
        g = code - 32
        ox, oy = (g % 32) * 8, (g // 32) * 8
        for gy, row in enumerate(glyph(chr(code))):
            for gx, c in enumerate(row):
                if c == '#':
                    s.set(ox + gx, oy + gy, 3)
    # The ball: black rim, dark grey body, light grey highlight (shade 0 is transparent).
    for y in range(16):
        for x in range(16):
            d = math.hypot(x - 7.5, y - 7.5)
            h = math.hypot(x - 5.0, y - 5.0)
            if d <= 7.6:
                shade = 3 if d > 6.2 else (1 if h < 2.6 else 2)
                s.set(x, 32 + y, shade)
    # The touch mark: a black ring around a light grey dot.
    for y in range(8):
        for x in range(8):
            d = math.hypot(x - 3.5, y - 3.5)
            if d <= 3.9:
                s.set(16 + x, 32 + y, 3 if d > 2.2 else 1)
    return s


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "title.bin"), "wb") as f:
        f.write(title_picture().bank())
    with open(os.path.join(out, "sprites.bin"), "wb") as f:
        f.write(sprites().bank())
    with open(os.path.join(out, "layout.inc"), "w") as f:
        f.write(layout())


if __name__ == "__main__":
    main()
