#!/usr/bin/env python3
"""zentrix.exe's disassembly window from outside under wine: a program loaded by a
command file with its symbols and a breakpoint, the window reopened at its saved place at
the next start, File > Exit keeping its place in zentrix.ini, and its close box marking
it closed for the start after.

Usage: wine_debugger_cases.py EXE WORKDIR [SCREENSHOT.png]
With SCREENSHOT, a picture of the window stopped at the breakpoint is written there.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_app import App, check, finish, find_windows, geometry, read_ini, wait_until, xdotool  # noqa: E402

EXE, WORK = sys.argv[1], sys.argv[2]
SHOT = sys.argv[3] if len(sys.argv) > 3 else None
DISASM = "Disassemble Window."

# At physical 1020h, where a reset starts:
#   1020 NOP / 1021 Start: NOP / 1022 CALL Sub / 1025 Back: INC R80h / 1027 BR T,1020h
#   1030 Sub: MOV R81h,#55h / 1033 RET
PROGRAM = bytes([0xFF, 0xFF, 0x49, 0x10, 0x30, 0x08, 0x80, 0xD8, 0xF7] + [0xFF] * 7 + [0x58, 0x55, 0x81, 0xF8])


def symbol(address, name):
    column = "%s:000 %s" % (address, name)
    return column + " " * (26 - len(column))


def folder_with(ini):
    folder = os.path.join(WORK, "debugger")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    open(os.path.join(folder, "prog.bin"), "wb").write(PROGRAM)
    open(os.path.join(folder, "prog.sym"), "w").write(
        symbol("1021", "Start") + symbol("1025", "Back") + symbol("1030", "Sub") + "\n")
    # The breakpoint stops the machine at Sub as soon as it runs.
    open(os.path.join(folder, "prog.cmc"), "w").write("rd prog.bin,1020\nrd prog.sym\nbp 1030\n")
    open(os.path.join(folder, "zentrix.ini"), "w").write(ini)
    return folder


def place(values):
    return tuple(int(values["Disasm" + k]) for k in ("Left", "Top", "Right", "Bottom"))


def start(folder, label):
    app = App(EXE, folder, ["prog.cmc"])
    check(label + ": the main window appears", app.wait_window() is not None, app.output())
    return app


def exit_app(app, label):
    # The debug window took the keyboard when it opened: a click makes the main window
    # the active one again (a touch on the console screen, which changes nothing here).
    _, _, w, h = geometry(app.window)
    xdotool("mousemove", "--window", app.window, w // 2, h - 8)
    xdotool("click", 1)
    wait_until(lambda: False, 0.5)
    app.menu("f", "x")
    ended = app.wait_exit(30)
    check(label + ": File > Exit ends the program with code 0", ended and app.exit_code == 0,
          "exit %s" % app.exit_code)
    app.kill()


def at_place(window, rect):
    """The X window inside the saved rectangle, whose frame wine may draw around it."""
    x, y, w, h = geometry(window)
    left, top, right, bottom = rect
    return (0 <= x - left <= 8 and 0 <= y - top <= 40 and 0 <= right - (x + w) <= 8 and 0 <= bottom - (y + h) <= 8,
            "at %d,%d %dx%d" % (x, y, w, h))


def disasm_window(seconds):
    return wait_until(lambda: (find_windows(DISASM) or [None])[0], seconds)


def screenshot(window, path):
    x, y, w, h = geometry(window)
    whole = path + ".screen.png"
    subprocess.run(["import", "-window", "root", whole], check=True, timeout=30)
    subprocess.run(["convert", whole, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-colors", "64", path],
                   check=True, timeout=30)
    os.remove(whole)


def main():
    rect = (320, 60, 1040, 660)
    # The main window below the others and the breakpoint window (which the script's bp
    # command opens) beside them, so that a click finds each window uncovered.
    folder = folder_with("MainOpen=Yes\nMainLeft=0\nMainTop=700\nMainRight=300\nMainBottom=950\n"
                         "DisasmOpen=Yes\nDisasmLeft=%d\nDisasmTop=%d\nDisasmRight=%d\nDisasmBottom=%d\n"
                         "BpOpen=Yes\nBpLeft=1050\nBpTop=60\nBpRight=1270\nBpBottom=400\n" % rect)
    ini_path = os.path.join(folder, "zentrix.ini")

    # 1. The saved place opens the window there; File > Exit keeps it open at that place.
    app = start(folder, "first start")
    window = disasm_window(20)
    check("first start: the disassembly window reopens", window is not None)
    if window:
        check("first start: at its saved rectangle", *at_place(window, rect))
        if SHOT:
            xdotool("mousemove", 0, 1000)
            wait_until(lambda: False, 1.5)  # the stop's refresh has been painted
            screenshot(window, SHOT)
    exit_app(app, "first start")
    values = dict(read_ini(ini_path))
    check("first start: File > Exit rewrote zentrix.ini", "NoOfSymbols" in values, str(values))
    check("first start: zentrix.ini marks it open", values.get("DisasmOpen") == "Yes", str(values))
    check("first start: zentrix.ini keeps its rectangle", place(values) == rect, str(values))

    # 2. The next start opens it again; its close box marks it closed with its place kept.
    app = start(folder, "second start")
    window = disasm_window(20)
    check("second start: the disassembly window reopens", window is not None)
    if window:
        check("second start: at the same rectangle", *at_place(window, rect))
        xdotool("windowfocus", "--sync", window)
        xdotool("key", "alt+F4")
        check("second start: its close box closes it", wait_until(lambda: not find_windows(DISASM), 10))
    exit_app(app, "second start")
    values = dict(read_ini(ini_path))
    check("second start: zentrix.ini marks it closed", values.get("DisasmOpen") == "No", str(values))
    check("second start: zentrix.ini keeps its last rectangle", place(values) == rect, str(values))

    # 3. A closed window stays closed at the next start.
    app = start(folder, "third start")
    check("third start: no disassembly window", disasm_window(3) is None)
    exit_app(app, "third start")
    return finish()


if __name__ == "__main__":
    sys.exit(main())
