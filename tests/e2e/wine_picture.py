#!/usr/bin/env python3
"""The console picture in zentrix.exe's window: small programs draw known pictures by
DMA in either display page and in several geometries; at each scale the client area on
the screen equals, shade for shade, the PCX picture zentrix-headless writes for the same
program at the same scale. The scale comes from "MainMulti=N" in zentrix.ini. At a first
start (no saved window rectangle) a program that keeps the reset geometry gets a window
of that geometry at the scale too.

Usage: wine_picture.py HEADLESS ZENTRIX_EXE   (DISPLAY, WINEPREFIX and sound set up)"""
import os
import subprocess
import sys
import tempfile
import time

import console_programs as programs
import wine_screen
from wine_app import App, check, finish, geometry

HEADLESS, EXE = sys.argv[1], sys.argv[2]


def write_program(folder, columns, rows, page):
    code, bank2, bank3 = programs.picture_program(columns, rows, page)
    for name, data in (("pic.bin", code), ("pic2.rom", bank2), ("pic3.rom", bank3)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    with open(os.path.join(folder, "pic.cmc"), "w") as f:
        f.write("rd pic.bin,1000\nrd pic2.rom,8000\nrd pic3.rom,c000\n")


def write_reset_geometry_program(folder):
    code, bank2 = programs.reset_geometry_program()
    for name, data in (("pic.bin", code), ("pic2.rom", bank2)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    with open(os.path.join(folder, "pic.cmc"), "w") as f:
        f.write("rd pic.bin,1000\nrd pic2.rom,8000\n")


def one_case(columns, rows, page, scale, first_start=False):
    label = "%dx%d page %d scale %d" % (columns, rows, page, scale)
    if first_start:
        label = "first start, reset geometry, " + ("no zentrix.ini" if scale == 1 else "MainMulti=%d alone" % scale)
    with tempfile.TemporaryDirectory() as folder:
        if first_start:
            write_reset_geometry_program(folder)
        else:
            write_program(folder, columns, rows, page)
        r = subprocess.run([HEADLESS, "pic.cmc", "--frames", "3", "--pcx", "ref.pcx", "--scale", str(scale),
                            "--quiet"], cwd=folder, capture_output=True, text=True, timeout=60)
        if not check(label + ": zentrix-headless writes the reference", r.returncode == 0, r.stderr):
            return
        expected = wine_screen.expected_on_screen(os.path.join(folder, "ref.pcx"), scale)
        # A window with a sizing border is no narrower than wine's smallest (104 pixels):
        # 100 columns at scale 1 get a client area two pixels wider, and the stretch into
        # it doubles two columns, the first some 25 columns in. Up to there every row of
        # the 160 is the picture's own.
        compared = [row[:20] for row in expected] if columns * scale < 102 else expected
        if not (first_start and scale == 1):
            with open(os.path.join(folder, "zentrix.ini"), "w") as f:
                f.write("MainMulti=%d\n" % scale)
        app = App(EXE, folder, ["pic.cmc"])
        try:
            if not check(label + ": the main window appears", app.wait_window(60) is not None, app.output()):
                return
            shot = os.path.join(folder, "shot.png")
            corner = None
            end = time.monotonic() + 20  # the picture comes with the first frames
            while corner is None and time.monotonic() < end:
                wine_screen.screenshot(shot)
                corner = wine_screen.find_picture(shot, compared)
                if corner is None:
                    time.sleep(0.5)
            if not check(label + ": the client area shows the headless picture shade for shade",
                         corner is not None, "not found on the screen"):
                return
            # The picture fills the client area: the window is as large as it and its frame.
            _, _, width, height = geometry(app.window)
            check(label + ": the window is the picture's size plus frame and menu",
                  width - max(columns * scale, 102) in range(0, 20) and height - rows * scale in range(1, 80),
                  "%dx%d" % (width, height))
        finally:
            app.kill()


# 200 x 200 has no PCX picture (it does not fit in a page), so it has no reference here.
for case in ((160, 160, 0, 1), (100, 200, 1, 2), (100, 160, 1, 3), (200, 160, 0, 4), (160, 200, 1, 1),
             (200, 160, 1, 2)):
    one_case(*case)
# No rectangle to restore: the window takes the geometry, which no LCV write announces.
for scale in (1, 3):
    one_case(100, 160, 0, scale, first_start=True)
sys.exit(finish())
