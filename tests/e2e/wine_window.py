"""Driving the built zentrix.exe under wine from outside, for the wine end-to-end tests:
start it in a working folder, find its main window, take screenshots, find the console
picture in them, stop it. The caller has set up DISPLAY, WINEPREFIX and the sound device
(scripts/wine_env.sh)."""
import os
import subprocess
import time

from PIL import Image

TITLE = "Zentrix Emulator / Debugger."
# Screen colours of the four shades on the 32-bit desktop, and the greys of the PCX
# pictures zentrix-headless writes.
SCREEN_SHADES = {255: 0, 191: 1, 127: 2, 0: 3}
PCX_SHADES = {255: 0, 191: 1, 128: 2, 0: 3}
OTHER = 9  # any colour that is no shade (menu text, frame)


def shade_bytes(image, table):
    """The picture as one byte a pixel: its shade, or OTHER."""
    lut = [table.get(v, OTHER) for v in range(256)]
    grey = image.convert("RGB").convert("L") if image.mode != "L" else image
    return grey.point(lut).tobytes(), grey.size


def stretched_source(d, scale):
    """The source pixel that DirectDraw's stretch under wine takes for destination pixel
    d: a 16.16 step truncated to 1/scale (exact at scales 1, 2 and 4; at scale 3 each
    block edge is one pixel late). Windows itself gives d // scale."""
    return (d * (0x10000 // scale)) >> 16


def expected_on_screen(pcx_path, scale):
    """The client area that the PCX picture (written at `scale`) gives on the screen:
    rows of shade bytes."""
    data, (width, height) = shade_bytes(Image.open(pcx_path), PCX_SHADES)
    columns = [scale * stretched_source(x, scale) for x in range(width)]
    rows = []
    for y in range(height):
        at = scale * stretched_source(y, scale) * width
        rows.append(bytes(data[at + c] for c in columns))
    return rows


def find_picture(screen_path, rows):
    """Top-left corner of the rows of shades in the screenshot, or None."""
    data, (width, height) = shade_bytes(Image.open(screen_path), SCREEN_SHADES)
    h, w = len(rows), len(rows[0])
    for y in range(height - h + 1):
        line = data[y * width:(y + 1) * width]
        x = line.find(rows[0])
        while x >= 0:
            if all(data[(y + k) * width + x:(y + k) * width + x + w] == rows[k] for k in range(1, h)):
                return x, y
            x = line.find(rows[0], x + 1)
    return None


def screenshot(path):
    subprocess.run(["import", "-window", "root", path], check=True, timeout=30)


def client_shades(screen_path, corner, width, height):
    """Rows of shades of the area at corner in the screenshot."""
    data, (screen_width, _) = shade_bytes(Image.open(screen_path), SCREEN_SHADES)
    x0, y0 = corner
    return [data[(y0 + y) * screen_width + x0:(y0 + y) * screen_width + x0 + width] for y in range(height)]


class Zentrix:
    """One run of zentrix.exe in the folder `workdir` with `args`."""

    def __init__(self, exe, workdir, args=(), env=None):
        self.log_path = os.path.join(workdir, "output.log")
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(["wine", exe] + list(args), cwd=workdir, stdout=self.log,
                                        stderr=subprocess.STDOUT, env=env)

    def window(self, seconds=60):
        """The main window's id, waiting at most `seconds`; None if it does not come."""
        end = time.monotonic() + seconds
        pattern = "^" + TITLE.replace(".", "\\.") + "$"
        while time.monotonic() < end and self.process.poll() is None:
            r = subprocess.run(["xdotool", "search", "--name", pattern], capture_output=True, text=True)
            if r.stdout.split():
                return r.stdout.split()[0]
            time.sleep(0.1)
        return None

    def wait(self, seconds):
        """The exit code, or None when the program still runs after `seconds`."""
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=30)
        self.log.close()

    def output(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode("latin-1")
