"""Drives zentrix.exe under wine on the private X display from outside, as a user would:
xdotool for keys, clicks and window lookups, the files the program writes for the rest.

The calling shell script has set up WINEPREFIX and DISPLAY (scripts/wine_env.sh). Every
wait is bounded by time.
"""
import glob
import os
import subprocess
import time

TITLE = "Zentrix Emulator / Debugger."

RESULTS = {"passed": 0, "failed": 0}


def check(name, condition, detail=""):
    if condition:
        RESULTS["passed"] += 1
        print("PASS: " + name, flush=True)
    else:
        RESULTS["failed"] += 1
        print("FAIL: " + name + ((" (" + detail + ")") if detail else ""), flush=True)
    return condition


def finish():
    print("%d passed, %d failed" % (RESULTS["passed"], RESULTS["failed"]), flush=True)
    return 0 if RESULTS["failed"] == 0 else 1


def xdotool(*args, timeout=20):
    r = subprocess.run(["xdotool"] + [str(a) for a in args], capture_output=True, text=True, timeout=timeout)
    return r.stdout.strip()


def wait_until(condition, seconds, step=0.1):
    end = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= end:
            return value
        time.sleep(step)


def find_windows(name):
    """X windows whose title is exactly `name` (visible ones)."""
    pattern = "^" + name.replace(".", "\\.").replace("(", "\\(").replace(")", "\\)") + "$"
    out = xdotool("search", "--onlyvisible", "--name", pattern)
    return [w for w in out.split() if w]


def popup_menu(seconds=5):
    """The X window of the pop-up menu that is open, waiting at most `seconds`: wine shows
    one as a window of the program without a title. None when there is none."""
    def open_popup():
        for w in xdotool("search", "--onlyvisible", "--classname", "^zentrix\\.exe$").split():
            if not xdotool("getwindowname", w) and geometry(w)[2] > 1 and geometry(w)[3] > 1:
                return w
        return None
    return wait_until(open_popup, seconds)


def geometry(window):
    """(x, y, width, height) of an X window."""
    out = xdotool("getwindowgeometry", "--shell", window)
    values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return tuple(int(values.get(k, "0")) for k in ("X", "Y", "WIDTH", "HEIGHT"))


class App:
    """One run of zentrix.exe in its working folder."""

    def __init__(self, exe, workdir, args=(), env=None, log_path=None):
        self.exe, self.workdir = exe, workdir
        self.log_path = log_path or os.path.join(workdir, "output.log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(["wine", exe] + list(args), cwd=workdir, stdout=self.log,
                                        stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=env)
        self.window = None
        self.exit_code = None

    def output(self):
        if not self.log.closed:
            self.log.flush()
        return open(self.log_path, errors="replace").read()

    def running(self):
        return self.process.poll() is None

    def wait_window(self, seconds=60):
        self.window = wait_until(lambda: (find_windows(TITLE) or [None])[0] if self.running() else "gone",
                                 seconds)
        if self.window == "gone":
            self.window = None
        if self.window:
            time.sleep(1.0)  # wine takes keys once it has seen the window mapped
            self.focus()
        return self.window

    def focus(self, window=None):
        xdotool("windowfocus", "--sync", window or self.window)

    def key(self, *keys):
        self.focus()
        xdotool("key", "--delay", 60, *keys)

    def keydown(self, key):
        self.focus()
        xdotool("keydown", key)

    def keyup(self, key):
        xdotool("keyup", key)

    def client_origin(self, client_width, client_height):
        """Top-left corner of the client area inside the X window: wine draws the frame,
        caption and menu bar itself, so the client area sits at the bottom, centred."""
        _, _, width, height = geometry(self.window)
        border = (width - client_width) // 2
        return border, height - client_height - border

    def click_client(self, x, y, client_width, client_height, hold=0.15):
        ox, oy = self.client_origin(client_width, client_height)
        self.focus()
        xdotool("mousemove", "--window", self.window, ox + x, oy + y)
        time.sleep(0.1)
        xdotool("mousedown", 1)
        time.sleep(hold)
        xdotool("mouseup", 1)

    def menu(self, *keys):
        """A menu command through the keyboard: Alt+letter, then the item letters."""
        self.focus()
        xdotool("key", "Escape")
        xdotool("key", "alt+" + keys[0])
        time.sleep(0.4)
        for k in keys[1:]:
            xdotool("key", k)
            time.sleep(0.4)

    def open_menu(self, key):
        """Alt+key with the main window focused: the X window of the pop-up menu that
        opened, or None."""
        self.focus()
        xdotool("key", "Escape")
        xdotool("key", "alt+" + key)
        return popup_menu()

    def close_menu(self):
        """Escape closes the pop-up, a second one leaves the menu bar."""
        xdotool("key", "Escape")
        time.sleep(0.2)
        xdotool("key", "Escape")
        wait_until(lambda: popup_menu(0) is None, 5)

    def read_menu(self, key, shot):
        """Opens the menu of Alt+key, reads from a screenshot (kept at shot) whether each
        item is enabled (True) or greyed (False), top to bottom, and closes it; None when
        no menu opened."""
        import wine_screen
        menu = self.open_menu(key)
        items = None
        if menu:
            time.sleep(0.4)  # painted
            wine_screen.screenshot(shot)
            items = wine_screen.menu_items(shot, geometry(menu))
        self.close_menu()
        return items

    def wait_box(self, caption, seconds=10):
        return wait_until(lambda: (find_windows(caption) or [None])[0], seconds)

    def answer_box(self, caption, key="Return", seconds=10):
        """Presses a key in the message box with this caption; False when none came."""
        box = self.wait_box(caption, seconds)
        if not box:
            return False
        time.sleep(0.3)
        xdotool("windowfocus", "--sync", box)
        xdotool("key", key)
        return wait_until(lambda: box not in find_windows(caption), 10)

    def file_dialog(self, name, seconds=15):
        """Types a file name into the open or save dialog that has just been asked for."""
        dialog = wait_until(lambda: (find_windows("Save As") or find_windows("Open") or [None])[0], seconds)
        if not dialog:
            return False
        time.sleep(0.5)
        xdotool("windowfocus", "--sync", dialog)
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", 20, name)
        time.sleep(0.2)
        xdotool("key", "Return")
        return wait_until(lambda: dialog not in find_windows("Save As") + find_windows("Open"), 10)

    def wait_exit(self, seconds=30):
        try:
            self.exit_code = self.process.wait(timeout=seconds)
            return True
        except subprocess.TimeoutExpired:
            return False

    def kill(self):
        if self.running():
            self.process.kill()
            self.process.wait()
        self.log.close()


def wait_file(path, seconds=10):
    """True once the file exists and its size has stopped changing."""
    def ready():
        if not os.path.exists(path):
            return False
        size = os.path.getsize(path)
        time.sleep(0.2)
        return os.path.getsize(path) == size and size > 0
    return wait_until(ready, seconds)


def files(folder, pattern):
    return sorted(os.path.basename(p) for p in glob.glob(os.path.join(folder, pattern)))


def read_ini(path):
    """The key=value lines of a zentrix.ini, in order."""
    lines = open(path).read().splitlines()
    return [tuple(line.split("=", 1)) for line in lines if "=" in line]


INI_KEYS = ([w + a for w in ("Main", "Disasm", "Reg", "Mem", "Watch", "Bp")
             for a in ("Open", "Left", "Top", "Right", "Bottom", "Multi") if a != "Multi" or w == "Main"] +
            ["BRAM", "Speed", "Sound", "F12PCX", "Hex", "RFlabels", "MBOXwrrom", "MBOXnerom",
             "MBOXillegalinst", "ViewPC", "MemType", "NoOfSymbols", "Symbols", "History", "HistoryOn"])
