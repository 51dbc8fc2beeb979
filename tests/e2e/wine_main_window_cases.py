#!/usr/bin/env python3
"""zentrix.exe's main window driven from outside under wine: keys and clicks reaching a
console program, snapshots and movies, Save/Load State and Save PCX through the real file
dialogs, the settings kept in zentrix.ini, the serial link, and bad input.

Usage: wine_main_window_cases.py GROUP EXE WORKDIR [PTY]
GROUP: input, files, link, bad or history. The screen is read from F12 snapshots (F12PCX=Single):
the test programs show what they read in screen column 0 (console_programs.py).
"""
import os
import shutil
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import console_programs as cp  # noqa: E402
import wine_screen  # noqa: E402
from wine_app import (App, INI_KEYS, check, files, finish, find_windows, geometry, popup_menu,  # noqa: E402
                      read_ini, wait_file, wait_until, xdotool)

GROUP, EXE, WORK = sys.argv[1], sys.argv[2], sys.argv[3]
SIDE = 160  # the test programs' screens are 160 x 160
STATE_INTERNAL_RAM = 151


def fresh_folder(name, program=None, ini=None):
    folder = os.path.join(WORK, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    if program:
        open(os.path.join(folder, "prog.bin"), "wb").write(program)
        open(os.path.join(folder, "prog.cmc"), "w").write("rd prog.bin,1000\n")
    if ini is not None:
        open(os.path.join(folder, "zentrix.ini"), "w").write(ini)
    return folder


def start(folder, args=("prog.cmc",)):
    app = App(EXE, folder, list(args))
    check(os.path.basename(folder) + ": the main window appears", app.wait_window() is not None, app.output())
    return app


def stop(app, label):
    """File > Exit; the program must end by itself with code 0."""
    app.menu("f", "x")
    ended = app.wait_exit(30)
    check(label + ": File > Exit ends the program with code 0", ended and app.exit_code == 0,
          "exit %s" % app.exit_code)
    app.kill()


class Screen:
    """Reads the test program's screen through F12 snapshots S0000000.PCX, S0000001.PCX, ..."""

    def __init__(self, app, folder, count, scale=1):
        self.app, self.folder, self.count, self.scale, self.next = app, folder, count, scale, 0

    def read(self, settle=0.3):
        time.sleep(settle)  # a few frames, so the program has read the ports again
        name = os.path.join(self.folder, "S%07d.PCX" % self.next)
        self.next += 1
        self.app.key("F12")
        if not wait_file(name, 10):
            return None
        return cp.column_bytes(name, self.count, scale=self.scale)

    def read_until(self, expected, seconds=5):
        """Snapshots until the screen shows `expected` (a list, compared over its length)
        or the time is up; the last reading. A busy machine may take the key events of
        several snapshots in one go, so one reading alone could be early."""
        end = time.monotonic() + seconds
        while True:
            value = self.read()
            if value is not None and value[:len(expected)] == expected:
                return value
            if time.monotonic() >= end:
                return value


def hexes(values):
    return " ".join("%02X" % v for v in values) if values else "no picture"


# ---- Input ----
# PC key (xdotool name), key_matrix word, bit: what the program's bytes then show.
BUTTONS = [("Up", 13, 0), ("Down", 13, 1), ("Left", 13, 2), ("Right", 13, 3), ("F2", 13, 4),
           ("F1", 13, 5), ("F3", 13, 6), ("a", 13, 7), ("s", 13, 8), ("z", 13, 9),
           ("F4", 14, 0), ("x", 14, 1)]
IDLE = [0xFF] * 7 + [0]


def button_view(word, bit):
    """The program's bytes 0-6 while one button is held."""
    view = [0xFF] * 7
    if word == 13:
        view[0 if bit < 8 else 1] &= ~(1 << (bit % 8)) & 0xFF
        view[2] &= 0x7F
        view[6] &= 0x7F  # P2's latch bit 7 shows under every selection
    else:
        view[3] &= ~(1 << bit) & 0xFF
    return view


def grid_click_point(column, row, width=SIDE, height=SIDE):
    """The client point in the middle of the cells that the stylus mapping (x > 2: x - 2;
    column 13x / W; row (100y / H) / 10) takes to this grid point."""
    xs = [x for x in range(width) if (13 * (x - 2 if x > 2 else x)) // width == column]
    ys = [y for y in range(height) if ((100 * y) // height) // 10 == row]
    return xs[len(xs) // 2], ys[len(ys) // 2]


def touch(app, column, row):
    """Moves the mouse to the grid point and holds the button down."""
    x, y = grid_click_point(column, row)
    ox, oy = app.client_origin(SIDE, SIDE)
    app.focus()
    xdotool("mousemove", "--window", app.window, ox + x, oy + y)
    time.sleep(0.1)
    xdotool("mousedown", 1)


def release():
    xdotool("mouseup", 1)


def click(app, column, row):
    touch(app, column, row)
    time.sleep(0.1)
    release()
    time.sleep(0.1)


def touch_view(column, row):
    view = [0xFF] * 7
    if row < 8:
        view[4] &= ~(1 << row) & 0xFF
    else:
        view[5] &= ~(1 << (row - 8)) & 0xFF
    if column < 6:
        view[5] &= ~(1 << (column + 2)) & 0xFF
        view[1] &= ~(1 << (column + 2)) & 0xFF  # P1's latch bits show under every selection
    else:
        view[6] &= ~(1 << (column - 6)) & 0xFF
        view[2] &= ~(1 << (column - 6)) & 0xFF
    return view


def start_input_program(name):
    """The input program with F12 snapshots on: (folder, app, screen); app None when no
    window came."""
    folder = fresh_folder(name, cp.input_program(), "F12PCX=Single\n")
    app = start(folder)
    if not app.window:
        app.kill()
        return folder, None, None
    return folder, app, Screen(app, folder, cp.INPUT_BYTES)


def group_input():
    folder, app, screen = start_input_program("input")
    if not app:
        return
    idle = screen.read(1.0)
    check("input: idle, every port reads FFh and no touch was counted", idle == IDLE, hexes(idle))

    for key, word, bit in BUTTONS:
        app.keydown(key)
        held = screen.read_until(button_view(word, bit))
        app.keyup(key)
        released = screen.read_until(IDLE[:7])
        check("input: %s is word %d bit %d while held" % (key, word, bit),
              held is not None and held[:7] == button_view(word, bit), hexes(held))
        check("input: %s released reads idle again" % key, released is not None and released[:7] == IDLE[:7],
              hexes(released))

    app.keydown("Up")
    app.keydown("a")
    expected_both = [0x7E, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F]
    both = screen.read_until(expected_both)
    app.keyup("Up")
    one = screen.read_until([0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF])
    app.keyup("a")
    check("input: Up and A held together", both is not None and both[:7] == expected_both, hexes(both))
    check("input: releasing Up leaves A held and sets P2 bit 7 again",
          one is not None and one[:7] == [0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF], hexes(one))

    count = idle[7] if idle else 0
    for column, row in ((0, 0), (3, 2), (6, 5), (12, 9), (5, 8)):
        touch(app, column, row)
        down = screen.read_until(touch_view(column, row) + [(count + 1) & 0xFF])
        release()
        up = screen.read_until(IDLE[:7] + [(count + 2) & 0xFF])
        check("input: a click at client %d,%d touches grid point %d,%d" % (grid_click_point(column, row) + (column, row)),
              down is not None and down[:7] == touch_view(column, row), hexes(down))
        check("input: the touch interrupt comes on the press and on the release (%d,%d)" % (column, row),
              down is not None and up is not None and down[7] == (count + 1) & 0xFF and up[7] == (count + 2) & 0xFF,
              "%s / %s" % (hexes(down), hexes(up)))
        check("input: the release frees the grid (%d,%d)" % (column, row), up is not None and up[:7] == IDLE[:7],
              hexes(up))
        if up:
            count = up[7]
    stylus_leaving_the_window(app, screen, count)
    keys_leaving_the_window(app, folder, screen)
    stop(app, "input")


def stylus_leaving_the_window(app, screen, count):
    """A press on the picture dragged inside it keeps its contact; dragged on out of the
    window it lifts the stylus there (the touch interrupt of a release), and the button
    released out there changes nothing more."""
    touch(app, 3, 2)
    pressed = screen.read_until(touch_view(3, 2) + [(count + 1) & 0xFF])
    ox, oy = app.client_origin(SIDE, SIDE)
    x, y = grid_click_point(9, 7)
    xdotool("mousemove", "--window", app.window, ox + x, oy + y)
    dragged = screen.read()
    wx, wy, width, height = geometry(app.window)
    outside_x = wx + width + 60 if wx + width + 60 < 1280 else max(wx - 60, 0)
    xdotool("mousemove", outside_x, wy + height // 2)
    left = screen.read_until(IDLE[:7] + [(count + 2) & 0xFF])
    release()
    released = screen.read()
    check("input: a press at grid point 3,2 touches it", pressed is not None and pressed[:8] == touch_view(3, 2) +
          [(count + 1) & 0xFF], hexes(pressed))
    check("input: a drag inside the picture keeps the contact where it was pressed",
          dragged is not None and dragged[:8] == touch_view(3, 2) + [(count + 1) & 0xFF], hexes(dragged))
    check("input: the drag leaving the window lifts the stylus, with the touch interrupt",
          left is not None and left[:8] == IDLE[:7] + [(count + 2) & 0xFF], hexes(left))
    check("input: the button released outside the window leaves the stylus up and raises no interrupt",
          released is not None and released[:8] == IDLE[:7] + [(count + 2) & 0xFF], hexes(released))


def idle_after(screen, label, what):
    after = screen.read_until(IDLE[:7])
    check("input: %s: %s" % (label, what), after is not None and after[:7] == IDLE[:7], hexes(after))


def keys_leaving_the_window(app, folder, screen):
    """Alt+letter of a menu, and a button held while the menu or another window takes the
    keyboard: no console button stays down. Then the Profiler window at its opening size
    shows every column of its table."""
    opened = app.open_menu("s")
    check("input: Alt+S opens the Size menu", opened is not None)
    app.close_menu()
    idle_after(screen, "Alt+S", "no console button is held after the menu (S is also a button)")

    a_held = button_view(13, 7)
    app.keydown("a")
    held = screen.read_until(a_held)
    ox, oy = app.client_origin(SIDE, SIDE)
    xdotool("mousemove", "--window", app.window, ox + 12, oy - 10)  # File on the menu bar
    xdotool("click", 1)
    opened = popup_menu()
    app.keyup("a")  # the menu's loop takes the key-up
    check("input: a click on the menu bar with A held opens the File menu",
          held is not None and held[:7] == a_held and opened is not None, hexes(held))
    app.close_menu()
    idle_after(screen, "A held into the menu", "A is let go when the menu takes the keyboard")

    app.menu("w", "p")
    profiler = wait_until(lambda: (find_windows("Profiler") or [None])[0], 10)
    check("input: Window > Open Profiler Window opens it", profiler is not None)
    if not profiler:
        return
    xdotool("windowmove", profiler, 300, 300)  # off the main window's menu bar
    time.sleep(0.8)
    shot = os.path.join(folder, "profiler.png")
    wine_screen.screenshot(shot)
    edges = wine_screen.header_column_edges(shot, geometry(profiler))
    # Seven edges, one at each column's right; wine draws one more where the header's
    # empty rest ends.
    check("input: the Profiler table shows all seven columns to their right edges at its opening size",
          len(edges) >= 7, "column edges at %s" % edges)

    activate(app)  # the Profiler took the keyboard when it opened
    app.keydown("a")
    held = screen.read_until(a_held)
    xdotool("mousemove", "--window", profiler, 200, 150)  # in its table
    xdotool("click", 1)
    time.sleep(0.3)
    app.keyup("a")  # goes to the Profiler window
    activate(app)
    check("input: A held in the main window", held is not None and held[:7] == a_held, hexes(held))
    idle_after(screen, "A held while the Profiler takes the keyboard", "A is let go")


# ---- Files ----
def pcx_size(path):
    data = open(path, "rb").read(12)
    return struct.unpack_from("<H", data, 8)[0] + 1, struct.unpack_from("<H", data, 10)[0] + 1


def scaled_equal(small, big, scale):
    """big (a PCX at scale) is small (at scale 1) with every pixel made scale x scale."""
    _, _, a = cp.read_pcx(small)
    w, h, b = cp.read_pcx(big)
    if (w, h) != (len(a[0]) * scale, len(a) * scale):
        return False
    return all(b[y][x] == a[y // scale][x // scale] for y in range(0, h, 3) for x in range(0, w, 3))


def group_files():
    folder, app, screen = start_input_program("files")
    if not app:
        return
    first = screen.read(1.0)
    screen.read()
    check("files: F12 in single mode writes S0000000.PCX and S0000001.PCX",
          files(folder, "S*.PCX") == ["S0000000.PCX", "S0000001.PCX"], " ".join(files(folder, "S*.PCX")))
    check("files: a snapshot is 160 x 160 at scale 1",
          first is not None and pcx_size(os.path.join(folder, "S0000000.PCX")) == (160, 160))

    for scale in (1, 2, 3, 4):
        name = "shot%d.pcx" % scale
        app.menu("f", "p", str(scale))
        typed = app.file_dialog(name)
        path = os.path.join(folder, name)
        written = typed and wait_file(path, 10)
        check("files: Save PCX %dx%d through the dialog writes %s" % (scale, scale, name), written)
        if written:
            check("files: Save PCX %dx%d is the screen at %d x %d" % (scale, scale, 160 * scale, 160 * scale),
                  pcx_size(path) == (160 * scale, 160 * scale) and
                  scaled_equal(os.path.join(folder, "S0000000.PCX"), path, scale))

    for _ in range(3):
        click(app, 4, 4)
    before = screen.read_until(IDLE[:7] + [(first[7] + 6) & 0xFF] if first else [])
    app.menu("f", "s")
    typed = app.file_dialog("one")
    state = os.path.join(folder, "one.zxs")
    saved = typed and wait_file(state, 10)
    check("files: Save State through the dialog writes one.zxs", saved, " ".join(os.listdir(folder)))
    if saved and before:
        data = open(state, "rb").read()
        check("files: the state file holds the machine (size, magic, the touch counter in RAM)",
              len(data) == 9367 and data[:17] == b"Zentrix Save V00*" and
              data[STATE_INTERNAL_RAM + cp.PIO_COUNTER] == before[7],
              "%d bytes, counter %02X" % (len(data), data[STATE_INTERNAL_RAM + cp.PIO_COUNTER]))
    click(app, 4, 4)
    changed = screen.read_until(IDLE[:7] + [(before[7] + 2) & 0xFF] if before else [])
    app.menu("f", "l")
    typed = app.file_dialog("one.zxs")
    after = screen.read_until(before[:8] if before else [], 8)
    check("files: Load State through the dialog brings the machine back",
          typed and before is not None and changed is not None and changed[7] != before[7] and
          after is not None and after[7] == before[7],
          "%s -> %s -> %s" % (hexes(before), hexes(changed), hexes(after)))
    check("files: no message box after a good load", not find_windows("Error"))

    app.menu("s", "2")  # Size 2x2
    time.sleep(0.5)
    _, _, width, _ = geometry(app.window)
    check("files: Size 2x2 makes the client area 320 wide", width == 320, "X window width %d" % width)
    app.menu("m", "5")  # 50% Speed
    app.menu("m", "o")  # Sound Off
    time.sleep(0.5)
    stop(app, "files")

    ini_path = os.path.join(folder, "zentrix.ini")
    ini = read_ini(ini_path) if os.path.exists(ini_path) else []
    values = dict(ini)
    check("files: zentrix.ini holds every key in order", [k for k, _ in ini] == INI_KEYS,
          " ".join(k for k, _ in ini))
    check("files: zentrix.ini keeps scale 2, 50 % speed, sound off and F12 single",
          values.get("MainMulti") == "2" and values.get("Speed") == "50" and values.get("Sound") == "Off" and
          values.get("F12PCX") == "Single" and values.get("MainOpen") == "Yes", str(values))

    # The next start: the rectangle moved by hand, movie mode.
    if not ini:
        return
    width = int(values["MainRight"]) - int(values["MainLeft"])
    height = int(values["MainBottom"]) - int(values["MainTop"])
    values.update(MainLeft="200", MainTop="150", MainRight=str(200 + width), MainBottom=str(150 + height),
                  F12PCX="Movie")
    open(ini_path, "w").write("".join("%s=%s\n" % (k, values[k]) for k in INI_KEYS))
    for f in files(folder, "*.PCX"):
        os.remove(os.path.join(folder, f))
    app = start(folder)
    if not app.window:
        return
    x, y, w, _ = geometry(app.window)
    check("files: the next start restores the window rectangle", 200 <= x <= 215 and 150 <= y <= 200 and w == 320,
          "X window at %d,%d width %d" % (x, y, w))
    time.sleep(0.5)
    app.key("F12")
    first_movie = wait_file(os.path.join(folder, "M0000000.PCX"), 10)
    time.sleep(0.5)
    app.key("F11")
    time.sleep(1.0)
    frames = files(folder, "M*.PCX")
    time.sleep(1.0)
    check("files: F12 in movie mode writes numbered frames from M0000000.PCX",
          first_movie and len(frames) >= 2 and frames == ["M%07d.PCX" % i for i in range(len(frames))],
          "%d frames" % len(frames))
    check("files: F11 stops the movie", files(folder, "M*.PCX") == frames)
    check("files: movie frames are taken at the restored scale 2",
          bool(frames) and pcx_size(os.path.join(folder, frames[0])) == (320, 320))
    for f in frames:
        os.remove(os.path.join(folder, f))
    app.key("F12")
    check("files: F12 after F11 starts again from M0000000.PCX", wait_file(os.path.join(folder, "M0000000.PCX"), 10))
    app.key("F11")
    stop(app, "files (second start)")
    again = dict(read_ini(ini_path)) if os.path.exists(ini_path) else {}
    check("files: the restored settings are saved again unchanged",
          all(again.get(k) == values[k] for k in ("MainLeft", "MainTop", "MainRight", "MainBottom", "MainMulti",
                                                   "Speed", "Sound")), str(again))


# ---- Link ----
def group_link(pty):
    import select
    folder = fresh_folder("link", cp.serial_program(), "F12PCX=Single\n")
    app = start(folder)
    if not app.window:
        return
    other = os.open(pty, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    app.menu("l", "1")  # COM 1
    received = bytearray()
    end = time.monotonic() + 10
    while time.monotonic() < end and len(received) < 40:
        ready, _, _ = select.select([other], [], [], 0.5)
        if ready:
            try:
                received += os.read(other, 256)
            except BlockingIOError:
                pass
    steps = [(received[i + 1] - received[i]) & 0xFF for i in range(len(received) - 1)]
    check("link: the bytes the program sends through UARTT arrive at the other end, in order",
          len(received) >= 20 and all(s == 1 for s in steps), received[:40].hex())
    message = b"Zentrix!"
    for b in message:
        os.write(other, bytes([b]))
        time.sleep(0.05)
    screen = Screen(app, folder, 1 + len(message))
    shown = wait_until(lambda: (lambda v: v if v and v[0] >= len(message) else None)(screen.read(0.3)), 10)
    check("link: bytes written at the other end reach UARTR with the UART interrupt",
          shown is not None and shown[0] == len(message) and bytes(shown[1:]) == message,
          hexes(shown))
    app.menu("l", "n")  # No Link
    time.sleep(0.5)
    while True:
        ready, _, _ = select.select([other], [], [], 0.5)
        if not ready:
            break
        try:
            os.read(other, 256)
        except BlockingIOError:
            break
    ready, _, _ = select.select([other], [], [], 1.0)
    check("link: after No Link nothing more arrives", not ready)
    os.close(other)
    stop(app, "link")


# ---- Bad input ----
def bad_state_files(folder):
    good = bytearray(b"Zentrix Save V00*" + bytes(9367 - 17))
    other = bytearray(good)
    other[:17] = b"Zentrix Save V02*"
    return {"short.zxs": bytes(good[:500]), "other.zxs": bytes(other), "text.zxs": b"not a state file\n" * 600}


def activate(app):
    """Without a window manager wine gives the main window back the keyboard after a
    message box only when it is clicked: a touch at grid point 12,0 (two touch
    interrupts, press and release)."""
    click(app, 12, 0)


def group_bad():
    # A configuration with garbage, huge numbers, a rectangle off every screen and an
    # unknown speed.
    ini = ("\x01\x02garbage without an equals sign\n=\n  =value without a key\nSound=maybe\n"
           "MainMulti=99999\nNoOfSymbols=99999999999999999999\nBpLeft=99999999\n"
           "MainOpen=Yes\nMainLeft=65000\nMainTop=65000\nMainRight=65300\nMainBottom=65250\n"
           "Speed=75\nF12PCX=Single\n" + "x" * 1000 + "=1\n")
    folder = fresh_folder("badini", cp.input_program(), ini)
    app = App(EXE, folder, ["prog.cmc"])
    note = app.wait_box("Note:", 60)
    check("bad: an unknown speed shows the Note: box at start", note is not None)
    if note:
        app.answer_box("Note:")
    if app.wait_window(30):
        x, y, w, h = geometry(app.window)
        check("bad: a window rectangle off every screen is brought back onto it",
              0 <= x and 0 <= y and x + w <= 1280 and y + h <= 1024, "X window at %d,%d %dx%d" % (x, y, w, h))
        activate(app)
        screen = Screen(app, folder, cp.INPUT_BYTES)
        first = screen.read(1.0)
        check("bad: the program runs with the garbage configuration", first is not None and first[:7] == IDLE[:7],
              hexes(first))

        # Bad state files: each gives "Couldn't load state file." and the machine runs on.
        for name, data in bad_state_files(folder).items():
            open(os.path.join(folder, name), "wb").write(data)
        click(app, 2, 2)
        before = screen.read()
        for name in sorted(bad_state_files(folder)):
            app.menu("f", "l")
            typed = app.file_dialog(name)
            box = typed and app.answer_box("Error")
            check("bad: loading %s shows the Error box" % name, box)
            activate(app)
        click(app, 2, 2)
        after = screen.read_until(IDLE[:7] + [(before[7] + 8) & 0xFF] if before else [])
        check("bad: after the refused loads the machine runs on as it was",
              before is not None and after is not None and after[7] == (before[7] + 8) & 0xFF and
              after[:7] == IDLE[:7], "%s -> %s" % (hexes(before), hexes(after)))

        # Unwritable places: a folder where the state file and the next snapshot would go.
        os.makedirs(os.path.join(folder, "taken.zxs"))
        app.menu("f", "s")
        typed = app.file_dialog("taken.bin")
        check("bad: a state file that cannot be created shows the Error box", typed and app.answer_box("Error"))
        activate(app)
        os.makedirs(os.path.join(folder, "S%07d.PCX" % screen.next))
        app.key("F12")
        screen.next += 1
        time.sleep(0.5)
        later = screen.read_until(IDLE[:7] + [(after[7] + 2) & 0xFF] if after else [])
        check("bad: a snapshot that cannot be written is skipped silently and the next one is written",
              later is not None and after is not None and later[:7] == IDLE[:7] and
              later[7] == (after[7] + 2) & 0xFF and not find_windows("Error"), hexes(later))

        # F9: No goes on, Yes ends the program without writing zentrix.ini.
        app.key("F9")
        answered = app.answer_box("Leaving", "n")
        activate(app)
        check("bad: F9 answered No keeps the program running",
              answered and app.running() and screen.read() is not None)
        before_ini = open(os.path.join(folder, "zentrix.ini"), "rb").read()
        app.key("F9")
        answered = app.answer_box("Leaving", "y")
        ended = app.wait_exit(30)
        check("bad: F9 answered Yes ends the program with code 0", answered and ended and app.exit_code == 0,
              "exit %s" % app.exit_code)
        check("bad: quitting with F9 leaves zentrix.ini as it was",
              open(os.path.join(folder, "zentrix.ini"), "rb").read() == before_ini)
    app.kill()

    # A rectangle of no size is not restored; the settings of the next save are sound.
    folder = fresh_folder("zerorect", cp.input_program(),
                          "MainOpen=Yes\nMainLeft=300\nMainTop=300\nMainRight=300\nMainBottom=600\n")
    app = start(folder)
    if app.window:
        x, y, _, _ = geometry(app.window)
        check("bad: a window rectangle of zero width is not restored", x < 100 and y < 100, "at %d,%d" % (x, y))
        stop(app, "zero rectangle")
        values = dict(read_ini(os.path.join(folder, "zentrix.ini")))
        check("bad: the next save holds the window's real rectangle",
              int(values.get("MainRight", 0)) > int(values.get("MainLeft", 0)), str(values))
    app.kill()

    # Missing and faulty command files on the command line: their messages, the program starts.
    folder = fresh_folder("badcmc", None, "")
    open(os.path.join(folder, "faulty.cmc"), "w").write("rd nothere.bin,1000\nthis is no command\n\x00\xff\n")
    app = start(folder, ["missing.cmc", "faulty.cmc"])
    if app.window:
        stop(app, "bad command files")
        out = app.output()
        check("bad: a missing command file is named on standard output", "File missing.cmc not present" in out, out)
        check("bad: a faulty command file's missing image is named", "nothere.bin not present" in out, out)
    app.kill()


# ---- History and movies ----
def counter_of(path):
    """The frame counter a frame_counter_program shows in a snapshot."""
    from PIL import Image
    picture = Image.open(path).convert("L")
    shades = [[3 - picture.getpixel((column, row)) * 4 // 256 for row in range(SIDE)] for column in (0, 1)]
    return cp.read_counter(shades)


def write_counter_program(folder):
    code, bank2, bank3 = cp.frame_counter_program()
    for name, data in (("count.bin", code), ("count2.rom", bank2), ("count3.rom", bank3)):
        open(os.path.join(folder, name), "wb").write(data)
    open(os.path.join(folder, "count.cmc"), "w").write("rd count.bin,1000\nrd count2.rom,8000\nrd count3.rom,c000\n")


class Counter:
    """Reads the frame counter through F12 snapshots."""

    def __init__(self, app, folder):
        self.app, self.folder, self.next = app, folder, 0

    def read(self, settle=0.3):
        time.sleep(settle)
        name = os.path.join(self.folder, "S%07d.PCX" % self.next)
        self.next += 1
        self.app.key("F12")
        return counter_of(name) if wait_file(name, 10) else None


FILE_MENU = ["Open ROM", "Save PCX", "Load State", "Save State", "Record Movie", "Stop Recording", "Play Movie",
             "Exit"]


def stop_item_shown(app, shot, enabled, when):
    """Reads the open File menu off the screen: Stop Recording enabled or greyed, the
    movie's other items and Exit enabled."""
    items = app.read_menu("f", shot)
    shown = dict(zip(FILE_MENU, items)) if items and len(items) == len(FILE_MENU) else {}
    check("history: File > Stop Recording is %s %s" % ("enabled" if enabled else "greyed", when),
          shown.get("Stop Recording") is enabled and shown.get("Record Movie") is True and
          shown.get("Play Movie") is True and shown.get("Exit") is True, str(items))


def group_history(headless):
    folder = fresh_folder("history", ini="F12PCX=Single\n")
    write_counter_program(folder)
    app = start(folder, ("count.cmc",))
    if not app.window:
        app.kill()
        return
    counter = Counter(app, folder)
    before = counter.read(2.0)
    check("history: the program counts its frames", before is not None and before > 20, str(before))
    # Backspace held: the picture goes back (the F12 snapshots taken meanwhile show it).
    app.keydown("BackSpace")
    held = [counter.read(0.5) for _ in range(3)]
    app.keyup("BackSpace")
    check("history: holding Backspace plays the frames backwards",
          None not in held and held[0] < before and held[1] <= held[0] and held[2] <= held[1], "%s %s" % (before, held))
    after = counter.read(1.0)
    check("history: released, the program plays on from there", None not in held and after is not None
          and after > held[-1], "%s -> %s" % (held, after))
    # Misc > History Off: Backspace does nothing any more.
    app.menu("m", "f")
    off = counter.read(0.5)
    app.keydown("BackSpace")
    off_held = counter.read(0.8)
    app.keyup("BackSpace")
    check("history: with Misc > History Off, Backspace leaves the program running",
          off is not None and off_held is not None and off_held > off, "%s -> %s" % (off, off_held))
    app.menu("m", "h")
    # File > Record Movie, keys pressed while it records, Stop Recording: zentrix-headless
    # replays the movie with every frame equal. Stop Recording is greyed while there is
    # nothing to stop.
    shot = os.path.join(folder, "menu.png")
    stop_item_shown(app, shot, False, "before Record Movie")
    app.menu("f", "v")
    check("history: Record Movie asks for the movie's name", app.file_dialog("run.zxm"))
    time.sleep(1.0)
    stop_item_shown(app, shot, True, "while a movie is recorded")
    for key in ("a", "Up", "x"):
        app.keydown(key)
        time.sleep(0.3)
        app.keyup(key)
    time.sleep(0.5)
    app.menu("f", "t")
    movie = os.path.join(folder, "run.zxm")
    check("history: Stop Recording writes the movie", wait_file(movie, 10))
    stop_item_shown(app, shot, False, "after Stop Recording")
    replay = subprocess.run([headless, "count.cmc", "--replay", "run.zxm", "--verify"], cwd=folder,
                            capture_output=True, text=True, timeout=120)
    check("history: the movie replays in zentrix-headless with every frame equal", replay.returncode == 0,
          replay.stdout + replay.stderr)
    # Play Movie of a damaged movie: a box names the file and the reason, the program runs on.
    data = bytearray(open(movie, "rb").read())
    data[len(data) // 2] ^= 0x20
    open(os.path.join(folder, "bad.zxm"), "wb").write(data)
    app.menu("f", "e")
    app.file_dialog("bad.zxm")
    check("history: a damaged movie is refused in a box", app.answer_box("Error"))
    activate(app)
    still = counter.read(0.5)
    check("history: the program runs on after the refusal", still is not None and still != off_held, str(still))
    stop(app, "history")


def main():
    if GROUP == "history":
        group_history(sys.argv[4])
    elif GROUP == "input":
        group_input()
    elif GROUP == "files":
        group_files()
    elif GROUP == "link":
        group_link(sys.argv[4])
    elif GROUP == "bad":
        group_bad()
    else:
        print("unknown group " + GROUP)
        return 2
    return finish()


if __name__ == "__main__":
    sys.exit(main())
