#!/usr/bin/env python3
"""End-to-end tests of the open demo (demo/demo.asm, assembled into BUILD/demo) in
zentrix-headless: its picture after 90 frames against the reference kept in
tests/fixtures/demo_frame90.pcx, every button and touch-grid points answered where the
demo draws them, and the tune in its sound.

Usage: demo_cases.py BUILD_DIR [--update-reference]
"""
import os
import shutil
import subprocess
import sys
import wave

from PIL import Image

from case_runner import collector, run_cases

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
RUNNER = os.path.join(BUILD, "headless", "zentrix-headless")
DEMO = os.path.join(BUILD, "demo", "demo.cmc")
HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCE = os.path.join(HERE, "..", "fixtures", "demo_frame90.pcx")
FRAMES = 90

# Where the demo draws its answers (demo.asm: key_caps, mark_x, the TOUCH text).
CAPS = {"up": (4, 123), "down": (22, 123), "left": (40, 123), "right": (58, 123), "f1": (76, 123),
        "f2": (94, 123), "f3": (4, 132), "f4": (22, 132), "a": (40, 132), "s": (58, 132),
        "z": (76, 132), "x": (94, 132)}
CAP_W, CAP_H = 17, 8
MARK_X = [3, 19, 34, 49, 65, 80, 96, 111, 126, 142, 157, 172, 188]
TOUCH_TEXT = (160, 132, 18, 8)  # the column and row after "TOUCH ", three characters

RESULTS = []
case = collector(RESULTS)


def run(tmp, *args):
    r = subprocess.run([RUNNER, DEMO, "--quiet"] + list(args), cwd=tmp, capture_output=True, text=True,
                       timeout=120)
    assert r.returncode == 0, r.stdout + r.stderr
    return r


def picture(tmp, name, *args):
    path = os.path.join(tmp, name)
    run(tmp, "--frames", str(FRAMES), "--pcx", path, *args)
    return Image.open(path).convert("L")


def differences(a, b):
    assert a.size == b.size == (200, 160), (a.size, b.size)
    pa, pb = a.load(), b.load()
    return [(x, y) for y in range(a.size[1]) for x in range(a.size[0]) if pa[x, y] != pb[x, y]]


def inside(p, box):
    x, y, w, h = box
    return x <= p[0] < x + w and y <= p[1] < y + h


@case
def picture_after_90_frames_equals_the_reference(tmp):
    got = picture(tmp, "now.pcx")
    if "--update-reference" in sys.argv:
        shutil.copyfile(os.path.join(tmp, "now.pcx"), REFERENCE)
    diff = differences(got, Image.open(REFERENCE).convert("L"))
    assert not diff, "%d pixels differ, the first at %s" % (len(diff), diff[:5])


@case
def every_button_blackens_its_own_key_cap(tmp):
    base = picture(tmp, "base.pcx")
    for key, (x, y) in CAPS.items():
        held = picture(tmp, key + ".pcx", "--press", "%s@60-%d" % (key, FRAMES + 5))
        diff = differences(base, held)
        box = (x, y, CAP_W, CAP_H)
        assert len(diff) > 40, "%s: only %d pixels changed" % (key, len(diff))
        outside = [p for p in diff if not inside(p, box)]
        assert not outside, "%s changed pixels outside its cap, e.g. %s" % (key, outside[:5])
        # Held caps are black paper: most of the cap is black.
        px = held.load()
        black = sum(1 for i in range(CAP_W) for j in range(CAP_H) if px[x + i, y + j] == 0)
        assert black > CAP_W * CAP_H // 2, "%s: cap not black (%d)" % (key, black)


@case
def a_touch_leaves_a_mark_at_its_grid_point_and_names_it(tmp):
    base = picture(tmp, "base.pcx")
    for col, row in ((0, 0), (6, 5), (3, 8), (12, 9)):
        touched = picture(tmp, "t.pcx", "--touch", "%X,%X@60-62" % (col, row))
        diff = differences(base, touched)
        mark = (MARK_X[col], row * 16 + 4, 8, 8)
        outside = [p for p in diff if not inside(p, mark) and not inside(p, TOUCH_TEXT)]
        assert not outside, "%d,%d: pixels changed elsewhere, e.g. %s" % (col, row, outside[:5])
        assert sum(1 for p in diff if inside(p, mark)) > 10, "%d,%d: no mark" % (col, row)
        assert any(inside(p, TOUCH_TEXT) for p in diff), "%d,%d: the text did not change" % (col, row)


@case
def the_sound_holds_the_tune(tmp):
    path = os.path.join(tmp, "demo.wav")
    run(tmp, "--frames", "300", "--wav", path)
    with wave.open(path) as w:
        samples = w.readframes(w.getnframes())
    assert len(samples) == 300 * 367
    assert sum(1 for s in samples if s != 0x80) > len(samples) // 2, "mostly silence"
    # A step of the tune lasts 8 frames; the pitch (crossings of the middle) changes
    # from step to step while the melody plays.
    step = 8 * 367
    crossings = []
    for k in range(len(samples) // step):
        part = samples[k * step:(k + 1) * step]
        crossings.append(sum(1 for i in range(1, len(part)) if (part[i - 1] < 0x80) != (part[i] < 0x80)))
    assert len(set(c // 8 for c in crossings)) >= 6, crossings


def main():
    return run_cases(RESULTS)


if __name__ == "__main__":
    sys.exit(main())
