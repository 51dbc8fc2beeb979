#!/usr/bin/env python3
"""zentrix.exe against a sound device that plays in real time (a PulseAudio null sink of
32-bit float samples, 22,050 a second, mono):
- the pace: a program counts its frames into the picture (columns 0 and 1 show the
  count in binary), and two screenshots some seconds apart give emulated frames per
  wall-clock second: 30 at 50 % ("Speed=50" in zentrix.ini), then 60 and 15 after
  100 % and 25 % are chosen from the Misc menu while it runs;
- the sound: what the sink plays, recorded from its monitor, is zentrix-headless's WAV
  of the same program sample for sample (each 8-bit sample s arrives as (s - 128) / 128);
- Sound Off chosen again and again while a tone plays: what the sink plays is silent
  from each choice until the next Sound On, with no frame of the tone in between;
- with no sound device at all the program ends by itself after "Can't Create Sound.".

Usage: wine_pace.py HEADLESS ZENTRIX_EXE SECONDS   (DISPLAY, WINEPREFIX, the sink set up)"""
import os
import struct
import subprocess
import sys
import tempfile
import time

import console_programs as programs
import wine_screen
from wine_app import App, check, finish

HEADLESS, EXE, SECONDS = sys.argv[1], sys.argv[2], float(sys.argv[3])


def write_program(folder):
    code, bank2, bank3 = programs.frame_counter_program()
    for name, data in (("count.bin", code), ("count2.rom", bank2), ("count3.rom", bank3)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    with open(os.path.join(folder, "count.cmc"), "w") as f:
        f.write("rd count.bin,1000\nrd count2.rom,8000\nrd count3.rom,c000\n")


def reference(folder):
    """Rows of the static part of the picture (columns 8 on) as zentrix-headless draws it."""
    subprocess.run([HEADLESS, "count.cmc", "--frames", "3", "--pcx", "ref.pcx", "--quiet"], cwd=folder,
                   check=True, timeout=60)
    rows = wine_screen.expected_on_screen(os.path.join(folder, "ref.pcx"), 1)
    return [row[8:150] for row in rows]


def read_count(shot, corner):
    columns = wine_screen.client_shades(shot, corner, 2, 160)
    return programs.read_counter([[row[c] for row in columns] for c in (0, 1)])


def timed_count(folder, corner):
    """(wall-clock time of the screenshot's middle, frame count on it)."""
    shot = os.path.join(folder, "count.png")
    before = time.monotonic()
    wine_screen.screenshot(shot)
    after = time.monotonic()
    return (before + after) / 2, read_count(shot, corner)


def measure(folder, corner, label, percent):
    """Frames a second over SECONDS against the expected 60 x percent / 100."""
    expected = 60 * percent / 100
    t0, n0 = timed_count(folder, corner)
    time.sleep(SECONDS)
    t1, n1 = timed_count(folder, corner)
    frames = (n1 - n0) % 65536
    rate = frames / (t1 - t0)
    check("%s: %.2f frames a second (%d in %.2f s), %g expected within 3 %%" %
          (label, rate, frames, t1 - t0, expected), abs(rate - expected) <= 0.03 * expected)


def pace_case():
    """50 % from zentrix.ini, then 100 % and 25 % from the Misc menu while it runs."""
    with tempfile.TemporaryDirectory() as folder:
        write_program(folder)
        rows = reference(folder)
        with open(os.path.join(folder, "zentrix.ini"), "w") as f:
            f.write("Speed=50\n")
        app = App(EXE, folder, ["count.cmc"])
        try:
            if not check("pace: the main window appears", app.wait_window(60) is not None, app.output()):
                return
            shot = os.path.join(folder, "find.png")
            corner = None
            end = time.monotonic() + 20
            while corner is None and time.monotonic() < end:
                wine_screen.screenshot(shot)
                corner = wine_screen.find_picture(shot, rows)
                if corner is None:
                    time.sleep(0.5)
            if not check("pace: the counting picture is on the screen", corner is not None):
                return
            corner = (corner[0] - 8, corner[1])
            time.sleep(1)  # past the start-up frames
            measure(folder, corner, "50 % (Speed=50 in zentrix.ini)", 50)
            for item, percent in (("1", 100), ("2", 25)):
                app.menu("m", item)
                time.sleep(1)  # the device is opened again; a second to settle
                measure(folder, corner, "%d %% (Misc menu while running)" % percent, percent)
        finally:
            app.kill()


def no_sound_device_case(env):
    """DirectSoundCreate fails: the "Grr.." box, then the program ends with exit code 0."""
    with tempfile.TemporaryDirectory() as folder:
        write_program(folder)
        app = App(EXE, folder, ["count.cmc"], env=env)
        try:
            shown = check("no sound device: the \"Grr..\" box appears", app.wait_box("Grr..", 60) is not None,
                          app.output())
            if shown:
                app.answer_box("Grr..")
            ended = app.wait_exit(30)
            check("no sound device: the program ends by itself with exit code 0",
                  ended and app.exit_code == 0, str(app.exit_code))
            out = app.output()
            check("no sound device: an orderly shutdown (\"No error.\")", "No error." in out, out)
        finally:
            app.kill()


def recorded_samples(path):
    """The recording as 8-bit samples; None when a value is no 8-bit sample."""
    with open(path, "rb") as f:
        raw = f.read()
    values = struct.unpack("<%df" % (len(raw) // 4), raw[:len(raw) // 4 * 4])
    samples = bytearray()
    for v in values:
        s = v * 128 + 128
        if s != int(s) or not 0 <= s <= 255:
            return None
        samples.append(int(s))
    return bytes(samples)


def follow(recording, reference, start, end):
    """Walks recording[start:end] along the reference, sample for sample. Wine's mixer
    now and then leaves out a few samples (it mixes in periods of 220.5 samples; under
    load a whole period may go), and a frame that the machine was late for replays the
    stale samples of its slot: after a difference the walk goes on where the next 64
    recorded samples continue the reference (at most 16 frames on; after a frame's worth
    of unmatched samples, anywhere further on), or counts the recorded sample as
    unmatched. Returns (samples equal, samples unmatched, gaps)."""
    k, r = start, -1
    while r < 0 and k < end - 128:  # the first place that is in the reference
        r = reference.find(recording[k:k + 128])
        if r < 0:
            k += 367
    equal, unmatched, gaps, lost = 0, k - start, [], 0
    while k < end - 64:
        if r < len(reference) and recording[k] == reference[r]:
            k, r, equal, lost = k + 1, r + 1, equal + 1, 0
            continue
        p = reference.find(recording[k:k + 64], r, r + 64 + 16 * 367 if lost < 367 else len(reference))
        if p >= 0:
            gaps.append(p - r)
            r = p
        else:
            k, unmatched, lost = k + 1, unmatched + 1, lost + 1
    return equal, unmatched, gaps


def sound_case():
    label = "sound"
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "tone.bin"), "wb") as f:
            f.write(programs.sound_program())
        with open(os.path.join(folder, "tone.cmc"), "w") as f:
            f.write("rd tone.bin,1000\n")
        subprocess.run([HEADLESS, "tone.cmc", "--frames", "1200", "--wav", "ref.wav", "--quiet"], cwd=folder,
                       check=True, timeout=60)
        with open(os.path.join(folder, "ref.wav"), "rb") as f:
            reference = f.read()[44:]
        record_path = os.path.join(folder, "played.raw")
        with open(record_path, "wb") as out:
            recorder = subprocess.Popen(["parec", "-d", "zx.monitor", "--format=float32le", "--rate=22050",
                                         "--channels=1", "--raw"], stdout=out)
            app = App(EXE, folder, ["tone.cmc"])
            try:
                if not check(label + ": the main window appears", app.wait_window(60) is not None, app.output()):
                    return
                time.sleep(SECONDS)
            finally:
                app.kill()
                time.sleep(0.3)
                recorder.terminate()
                recorder.wait(timeout=10)
        recording = recorded_samples(record_path)
        check(label + ": the sink got 8-bit samples only", recording is not None)
        if recording is None:
            return
        first = next((i for i, b in enumerate(recording) if b != 0x80), len(recording))
        # From a second after the first sound to a second before the program was stopped.
        start, end = first + 22050, len(recording) - 22050
        equal, unmatched, gaps = follow(recording, reference, start, end)
        check("%s: %.2f s of %.2f s of the played stream equal zentrix-headless's samples, in order" %
              (label, equal / 22050, (end - start) / 22050), end - start >= 2 * 22050 and
              equal >= 0.97 * (end - start - 64))
        check("%s: %d samples unmatched, %d left out in %d places (wine's mixer): under 2 %%" %
              (label, unmatched, sum(g for g in gaps if g < 367), len(gaps)),
              unmatched + sum(g for g in gaps if g < 367) <= 0.02 * equal, gaps[:20])


def runs(samples, silent):
    """(start, length) of every maximal run of samples that are (silent) or are not
    (not silent) the silence 80h."""
    found, start = [], None
    for i, b in enumerate(samples):
        if (b == 0x80) == silent:
            if start is None:
                start = i
        elif start is not None:
            found.append((start, i - start))
            start = None
    if start is not None:
        found.append((start, len(samples) - start))
    return found


def sound_off_case(cycles=4):
    """Sound Off, a second, Sound On, a second, again and again while a tone plays. From
    each Off the sink plays silence until the Sound On: the frame mixed before the Off
    (played about a quarter of a second after it) must be silent too. After the On the
    tone comes back in at most 16 frames (the looping buffer's slots); a frame that the
    machine writes early then (the first frame after the menu's pause of the machine goes
    into the slot the cursor was in before it) belongs to the On."""
    label = "Sound Off"
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "tone.bin"), "wb") as f:
            f.write(programs.sound_program())
        with open(os.path.join(folder, "tone.cmc"), "w") as f:
            f.write("rd tone.bin,1000\n")
        record_path = os.path.join(folder, "played.raw")
        with open(record_path, "wb") as out:
            recorder = subprocess.Popen(["parec", "-d", "zx.monitor", "--format=float32le", "--rate=22050",
                                         "--channels=1", "--raw"], stdout=out)
            app = App(EXE, folder, ["tone.cmc"])
            try:
                if not check(label + ": the main window appears", app.wait_window(60) is not None, app.output()):
                    return
                time.sleep(1.5)
                for _ in range(cycles):
                    app.menu("m", "o")  # Sound Off
                    time.sleep(1.0)
                    app.menu("m", "s")  # Sound On
                    time.sleep(1.0)
            finally:
                app.kill()
                time.sleep(0.3)
                recorder.terminate()
                recorder.wait(timeout=10)
        recording = recorded_samples(record_path)
        if not check(label + ": the sink got 8-bit samples only", recording is not None):
            return
        first = next((i for i, b in enumerate(recording) if b != 0x80), len(recording))
        recording = recording[first:]  # from the first sound on
        # The tone never holds 80h for long; a silence of most of a frame is Sound Off's.
        # The tone: sound that lasts half a second or more between such silences.
        sounds, start = [], 0
        for at, length in runs(recording, True) + [(len(recording), 0)]:
            if length >= 300 or at == len(recording):
                if at > start:
                    sounds.append((start, at))
                start = at + length
        tones = [(a, b) for a, b in sounds if b - a >= 11025]
        check("%s: the tone stops and comes back %d times for %d Offs and Ons" % (label, len(tones) - 1, cycles),
              len(tones) == cycles + 1, str([(round(a / 22050, 2), round(b / 22050, 2)) for a, b in sounds]))
        early = []
        for (_, off), (back, _) in zip(tones, tones[1:]):
            heard = [a for a, b in sounds if off <= a < back - 16 * 367]
            early += heard
        check("%s: silence from each Off until the On (%d frames of sound within)" % (label, len(early)), not early,
              str([round(a / 22050, 2) for a in early]))


sound_case()
sound_off_case()
pace_case()
if os.environ.get("NO_SOUND_ALSA_CONFIG"):
    env = dict(os.environ, ALSA_CONFIG_PATH=os.environ["NO_SOUND_ALSA_CONFIG"])
    env["XDG_RUNTIME_DIR"] = env.get("NO_SOUND_RUNTIME", "/nonexistent")
    no_sound_device_case(env)
sys.exit(finish())
