#!/usr/bin/env python3
"""The programmer's guide (docs/programming.md) checked against the tools: every code block is
taken from the guide itself, so that the two cannot drift apart. The sources are written into one
folder, the shell sessions run there in the guide's order, and then every block's claims are
checked: the sources assemble (with the one warning the guide shows), the outputs shown are the
outputs printed, and the programs draw, sound, count and answer the stylus as the text says.

Usage: guide_cases.py BUILD_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import wave

from PIL import Image

from case_runner import collector, run_cases

HERE = os.path.dirname(os.path.abspath(__file__))
GUIDE = os.path.join(HERE, "..", "..", "docs", "programming.md")
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
TOOLS = [os.path.join(BUILD, "asm"), os.path.join(BUILD, "headless")]
STATE_INTERNAL_RAM = 151  # offset of internal RAM in a state file

RESULTS = []
case = collector(RESULTS)


def code_blocks(text):
    """Every fenced block as (language, name, body): ```asm paddle.asm ... ```."""
    found = []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        if lines[i].startswith("```"):
            info = lines[i][3:].split()
            j = i + 1
            while not lines[j].startswith("```"):
                j += 1
            found.append((info[0] if info else "", info[1] if len(info) > 1 else "", "\n".join(lines[i + 1:j]) + "\n"))
            i = j
        i += 1
    return found


TEXT = open(GUIDE, encoding="utf-8").read()
BLOCKS = code_blocks(TEXT)
BY_NAME = {name: body for _, name, body in BLOCKS}
WORK = tempfile.mkdtemp(prefix="zentrix_guide_")
ENV = dict(os.environ, PATH=os.pathsep.join(TOOLS + [os.environ.get("PATH", "")]))
SESSIONS = {}  # sh block name -> (output of its commands, [exit status of each])


def run_sessions():
    """Writes every source and command file, then runs the shell blocks in the guide's order."""
    for lang, name, body in BLOCKS:
        if lang in ("asm", "cmc") and name:
            with open(os.path.join(WORK, name), "w") as f:
                f.write(body)
    for lang, name, body in BLOCKS:
        if lang != "sh" or name == "path":
            continue
        output, statuses = "", []
        for command in body.strip().split("\n"):
            r = subprocess.run(["bash", "-c", "{ %s; } 2>&1" % command], cwd=WORK, env=ENV, capture_output=True,
                               text=True, timeout=300)
            output += r.stdout
            statuses.append(r.returncode)
        SESSIONS[name] = (output, statuses)


def work(name):
    return os.path.join(WORK, name)


def ram(state_name, at, n):
    data = open(work(state_name), "rb").read()
    return data[STATE_INTERNAL_RAM + at:STATE_INTERNAL_RAM + at + n]


def sentence(pattern):
    """The numbers of the guide's sentence that pattern finds (so that text and check agree)."""
    m = re.search(pattern, " ".join(TEXT.split()))
    assert m, "the guide no longer says: " + pattern
    return [int(g) if g.isdigit() else g for g in m.groups()]


def shades(pcx_name):
    return Image.open(work(pcx_name)).convert("L")


# ---- What each named block is checked for ----

def check_path(body):
    assert "build/asm" in body and "build/headless" in body, body


def check_session_ran(name):
    def check(body):
        output, statuses = SESSIONS[name]
        assert statuses and all(s == 0 for s in statuses), (name, statuses, output)
    return check


def check_shown_output(name):
    def check(body):
        assert SESSIONS[name][0] == body, "%s prints:\n%s\nthe guide shows:\n%s" % (name, SESSIONS[name][0], body)
    return check


def check_warning_source(body):
    # The one source that shows a warning: its output is the wrong_org.out block.
    assert SESSIONS["wrong_org"][1] == [0], "a warning changes no exit status"


def check_source(body):
    pass  # assembled without a warning: see every_source_assembles_as_the_guide_says


def check_minimal(body):
    size, _, column, row, width, height = sentence(
        r"shows a black (\d+) × (\d+) square at column (\d+), row (\d+) of a white (\d+) × (\d+) screen")
    picture = shades("minimal.pcx")
    assert picture.size == (width, height), picture.size
    for x in range(width):
        for y in range(height):
            inside = column <= x < column + size and row <= y < row + size
            assert picture.getpixel((x, y)) == (0 if inside else 255), (x, y)


def check_timers(body):
    frames, ticks, clock = sentence(r"After (\d+) frames the program has counted (\d+) ticks of timer 1 "
                                    r"\(\d+ × 83,316 / 65,536\) and (\d+) of the clock")
    assert "--frames %d " % frames in BY_NAME["timers"]
    counted = ram("timers.zxs", 0x80, 3)
    assert (counted[0] * 256 + counted[1], counted[2]) == (ticks, clock), list(counted)
    assert ticks == frames * 83316 // 65536


def check_touch(body):
    column, row, column_left, row_left = sentence(
        r"Touching grid point (\d+),(\d+) in frames 1-2 leaves column (\d+), row (\d+) and two interrupts")
    assert "--touch %d,%d@1-2" % (column, row) in BY_NAME["touch"]
    assert list(ram("touch.zxs", 0x80, 3)) == [column_left, row_left, 2]


def check_uart_log(body):
    assert open(work("uart.log")).read() == body


def check_game(body):
    # After the session's 120 frames with Right held in frames 0-30: one catch, the paddle at
    # the right, the score's digits "01" in the corner and the paddle in the picture.
    paddle, score = ram("paddle.zxs", 0x81, 1)[0], ram("paddle.zxs", 0x86, 1)[0]
    assert (paddle, score) == (68 + 2 * 30, 0x01), (paddle, score)
    picture = shades("paddle.pcx")
    assert picture.size == (160, 160)
    ink = lambda x0, y0, w, h: sum(picture.getpixel((x, y)) == 0 for x in range(x0, x0 + w) for y in range(y0, y0 + h))
    assert ink(2, 3, 3, 5) == 12, "a 0 has 12 pixels of ink"
    assert ink(6, 3, 3, 5) == 8, "a 1 has 8"
    assert ink(paddle, 148, 24, 4) == 96 and ink(0, 148, paddle, 4) == 0, "the paddle"
    # The high beep after the catch (frame 66): about 79,446 / 180 Hz.
    with wave.open(work("paddle.wav")) as w:
        samples = w.readframes(w.getnframes())
    beep = samples[367 * 67:367 * 71]
    rising = sum(1 for a, b in zip(beep, beep[1:]) if a < 128 <= b)
    assert abs(rising * 22050 / len(beep) - 79446 / 180) < 30, rising
    assert len(set(samples[367 * 10:367 * 60])) == 1, "silence before it"


def check_listing(body):
    listing = open(work("paddle.lst")).read().split("\n")
    chunks, chunk = [], []
    for line in body.rstrip("\n").split("\n"):
        if line == "...":
            chunks.append(chunk)
            chunk = []
        else:
            chunk.append(line)
    chunks.append(chunk)
    at = 0
    for chunk in chunks:
        if not chunk:
            continue
        while at < len(listing) and listing[at:at + len(chunk)] != chunk:
            at += 1
        assert at < len(listing), "not in paddle.lst (in this order):\n" + "\n".join(chunk)
        at += len(chunk)


def check_trace(body):
    log = open(work("catch.log")).read()
    assert log.endswith(body), "catch.log ends with:\n" + "\n".join(log.split("\n")[-9:])
    assert "\nINT: LCDC [100Eh]=11BCh \n" in log
    assert "\nDMA: ROM->VRAM (..O) Src:00h,00h->Dst:" in log


def check_commands(body):
    assert open(work("again.zxs"), "rb").read() == open(work("paddle.zxs"), "rb").read(), \
        "the HEX file's run ends as the binary's did"


CHECKS = {
    "path": check_path,
    "zentrix.inc": check_source,
    "wrong_org.asm": check_warning_source, "wrong_org": check_session_ran("wrong_org"),
    "wrong_org.out": check_shown_output("wrong_org"),
    "banked.asm": check_source, "banked": check_session_ran("banked"), "banked.out": check_shown_output("banked"),
    "timers.asm": check_timers, "timers": check_session_ran("timers"),
    "touch.asm": check_touch, "touch": check_session_ran("touch"),
    "uart.asm": check_source, "uart": check_session_ran("uart"), "uart.log": check_uart_log,
    "minimal.asm": check_minimal, "minimal": check_session_ran("minimal"),
    "paddle.asm": check_game, "game": check_session_ran("game"), "game.out": check_shown_output("game"),
    "paddle.lst": check_listing, "catch.log": check_trace,
    "commands": check_session_ran("commands"), "commands.out": check_shown_output("commands"),
}


@case
def every_block_is_named_and_checked(tmp):
    names = [name for _, name, _ in BLOCKS]
    assert len(names) == len(set(names)), "two blocks of one name"
    for lang, name, body in BLOCKS:
        assert lang in ("asm", "cmc", "sh", "text") and name, "a block without its kind and name: " + body[:60]
        if lang == "cmc":
            assert any(name in b for l, _, b in BLOCKS if l == "sh"), name + " is run by no session"
        else:
            assert name in CHECKS, "no check for the guide's block " + name
    for name in CHECKS:
        assert name in BY_NAME, "the guide has no block " + name


@case
def every_source_assembles_as_the_guide_says(tmp):
    for lang, name, body in BLOCKS:
        if lang != "asm" or name.endswith(".inc"):
            continue
        r = subprocess.run(["zentrix-asm", name, "-o", os.path.join(tmp, "out.bin")], cwd=WORK, env=ENV,
                           capture_output=True, text=True, timeout=60)
        assert r.returncode == 0, (name, r.stderr)
        expected = BY_NAME.get(name.replace(".asm", ".out"), "") if name == "wrong_org.asm" else ""
        assert r.stderr == expected, (name, r.stderr)


def block_case(name):
    def check(tmp):
        CHECKS[name](BY_NAME[name])
    check.__name__ = "block_" + re.sub(r"\W", "_", name)
    return check


def main():
    try:
        run_sessions()
        for name in CHECKS:
            if name in BY_NAME:
                case(block_case(name))
        return run_cases(RESULTS)
    finally:
        shutil.rmtree(WORK, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
