#!/usr/bin/env python3
"""Nothing lost under wine, on a full disk (a small tmpfs, where this machine lets the test
mount one): zentrix-headless.exe and zentrix-asm.exe fail with status 2 and leave every
old file as it was, and so do zentrix.exe's writers, driven as a user would: an F12
snapshot, Save PCX, Save State, Disasm To File and zentrix.ini at File > Exit. A replacing
save on a disk with room replaces the old file (the rename over it).

Usage: wine_whole_files_cases.py BUILD_WIN WORKDIR   (DISPLAY, WINEPREFIX and sound set up)
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import console_programs as cp  # noqa: E402
from disk_files import full_disk, leftovers as temporaries, read, write  # noqa: E402
from wine_app import App, check, find_windows, finish, geometry, wait_until, xdotool  # noqa: E402

BUILD_WIN, WORK = sys.argv[1], sys.argv[2]
EXE = os.path.join(BUILD_WIN, "zentrix.exe")
HEADLESS = os.path.join(BUILD_WIN, "headless", "zentrix-headless.exe")
ASM = os.path.join(BUILD_WIN, "asm", "zentrix-asm.exe")


def wine(program, args, cwd):
    return subprocess.run(["wine", program] + args, cwd=cwd, capture_output=True, text=True, timeout=120,
                          stdin=subprocess.DEVNULL)


def programs_case():
    old = {"old.zxs": b"OLD STATE", "old.pcx": b"OLD PICTURE", "old.wav": b"OLD WAVE", "old.log": b"OLD LOG",
           "old.vram": b"OLD VRAM", "old.bin": b"OLD IMAGE", "old.lst": b"OLD LISTING",
           "tone.bin": cp.sound_program(), "tone.cmc": b"rd tone.bin,1000\n", "p.asm": b" ORG 1020h\n DS 8000h, 1\n"}
    with full_disk(os.path.join(WORK, "programs"), old, 512) as disk:
        if disk is not None:
            for option, argument, name in (("--save-state", "old", "old.zxs"), ("--pcx", "old.pcx", "old.pcx"),
                                           ("--wav", "old.wav", "old.wav"), ("--trace", "old.log", "old.log"),
                                           ("--dump-vram", "old.vram", "old.vram")):
                r = wine(HEADLESS, ["tone.cmc", "--frames", "20", "--quiet", option, argument], disk)
                check("zentrix-headless.exe %s on a full disk: status 2, the old file as it was" % option,
                      r.returncode == 2 and read(disk, name) == old[name], "%d %s" % (r.returncode, r.stderr.strip()))
            for option, name in (("-o", "old.bin"), ("--listing", "old.lst")):
                r = wine(ASM, ["p.asm", option, name], disk)
                check("zentrix-asm.exe %s on a full disk: status 2, the old file as it was" % option,
                      r.returncode == 2 and read(disk, name) == old[name], "%d %s" % (r.returncode, r.stderr.strip()))
            check("programs: no temporary file is left on the disk", temporaries(disk) == [], str(temporaries(disk)))
    # With room: the save replaces the old file in one rename.
    folder = os.path.join(WORK, "room")
    os.mkdir(folder)
    write(folder, "old.zxs", b"OLD STATE")
    r = wine(HEADLESS, ["--frames", "2", "--quiet", "--save-state", "old"], folder)
    data = read(folder, "old.zxs")
    check("zentrix-headless.exe replaces an existing state file whole",
          r.returncode == 0 and len(data) == 9367 and data[:17] == b"Zentrix Save V00*", r.stderr)
    check("... and leaves no temporary file", temporaries(folder) == [])


def save_as(app, path, seconds=15):
    """Types the file's whole name into the save dialog (which opens in the folder it saw
    last, not the current one); the question whether to replace an existing file (wine
    asks it in a box captioned "Error" while the dialog is still open) is answered Yes."""
    dialog = wait_until(lambda: (find_windows("Save As") or [None])[0], seconds)
    if not dialog:
        return False
    time.sleep(0.5)
    xdotool("windowfocus", "--sync", dialog)
    xdotool("key", "ctrl+a")
    xdotool("type", "--delay", 20, "Z:" + path.replace("/", "\\"))
    time.sleep(0.2)
    xdotool("key", "Return")
    # The first box is the question; a box of the command's own comes only after it.
    question = wait_until(lambda: (find_windows("Error") or [None])[0], 5)
    if not question:
        return False
    end = time.monotonic() + 10
    while question in find_windows("Error") and time.monotonic() < end:
        time.sleep(0.3)
        xdotool("windowfocus", "--sync", question)
        xdotool("key", "y")
        time.sleep(0.3)
    return wait_until(lambda: dialog not in find_windows("Save As"), 10)


def error_box(app, caption="Error"):
    """True when a box of that caption comes up; it is answered, and the main window is
    clicked, since without a window manager wine gives it the keyboard back only then
    (a touch of the console screen, which the test program only counts)."""
    answered = app.answer_box(caption, seconds=10)
    _, _, width, height = geometry(app.window)
    xdotool("mousemove", "--window", app.window, width // 2, height - 10)
    xdotool("click", "1")
    time.sleep(0.3)
    return answered


def main_window_case():
    ini = "F12PCX=Single\nMainOpen=Yes\nMainLeft=20\nMainTop=20\nMainRight=300\nMainBottom=300\n"
    old = {"prog.bin": cp.input_program(), "prog.cmc": b"rd prog.bin,1000\n", "zentrix.ini": ini.encode(),
           "S0000000.PCX": b"OLD SNAPSHOT", "shot.pcx": b"OLD PICTURE", "one.zxs": b"OLD STATE",
           "disasm.txt": b"OLD LISTING"}
    with full_disk(os.path.join(WORK, "window"), old, 512) as disk:
        if disk is None:
            return
        app = App(EXE, disk, ["prog.cmc"], log_path=os.path.join(WORK, "window.log"))
        try:
            if not check("window: the main window appears", app.wait_window() is not None, app.output()):
                return
            app.key("F12")
            time.sleep(1.0)
            check("window: an F12 snapshot on a full disk leaves S0000000.PCX as it was",
                  read(disk, "S0000000.PCX") == old["S0000000.PCX"])
            app.menu("f", "p", "1")
            check("window: Save PCX 1x1 takes the name of an existing picture",
                  save_as(app, os.path.join(disk, "shot.pcx")))
            time.sleep(1.0)
            check("window: Save PCX on a full disk leaves shot.pcx as it was", read(disk, "shot.pcx") == old["shot.pcx"])
            app.menu("f", "s")
            check("window: Save State takes the name of an existing state", save_as(app, os.path.join(disk, "one.zxs")))
            check("window: \"Couldn't save state file.\" in a box \"Error\"", error_box(app), app.output())
            check("window: Save State on a full disk leaves one.zxs as it was", read(disk, "one.zxs") == old["one.zxs"])
            app.menu("w", "d")
            disasm = wait_until(lambda: (find_windows("Disassemble Window.") or [None])[0], 10)
            if check("window: the disassembly window opens", disasm is not None, app.output()):
                # Off the main window, whose menu bar it would cover (no window manager).
                xdotool("windowmove", disasm, 420, 40)
                time.sleep(0.5)
                xdotool("windowfocus", "--sync", disasm)
                xdotool("key", "alt+f")
                time.sleep(0.4)
                xdotool("key", "d")
                ask = wait_until(lambda: (find_windows("Disassemble To File") or [None])[0], 10)
                if check("window: Disasm To File asks for the range", ask is not None):
                    xdotool("windowfocus", "--sync", ask)
                    xdotool("type", "--delay", 20, "1020")
                    xdotool("key", "Tab")
                    xdotool("type", "--delay", 20, "1100")
                    xdotool("key", "Return")
                    check("window: Disasm To File takes the name of an existing listing",
                          save_as(app, os.path.join(disk, "disasm.txt")))
                    check("window: \"Disasm file error!\" in a box \"Error\"", error_box(app), app.output())
                    check("window: Disasm To File on a full disk leaves disasm.txt as it was",
                          read(disk, "disasm.txt") == old["disasm.txt"])
            app.focus()
            app.menu("f", "x")
            ended = app.wait_exit(30)
            check("window: File > Exit ends the program with code 0", ended and app.exit_code == 0, str(app.exit_code))
            check("window: zentrix.ini that cannot be written is reported", "zentrix.ini can't be made" in app.output(),
                  app.output())
            check("window: zentrix.ini on a full disk stays as it was", read(disk, "zentrix.ini") == old["zentrix.ini"])
            check("window: no temporary file is left on the disk", temporaries(disk) == [], str(temporaries(disk)))
        finally:
            app.kill()


programs_case()
main_window_case()
sys.exit(finish())
