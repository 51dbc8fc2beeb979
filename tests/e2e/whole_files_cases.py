#!/usr/bin/env python3
"""Nothing lost, from the outside: zentrix-headless and zentrix-asm on a full disk (a small
tmpfs, where this machine lets the test mount one), runs that fail half-way, runs ended
by SIGTERM, SIGINT and SIGKILL, two runs saving the same state at once, and inputs that
are FIFOs, endless devices or sparse files of gigabytes. Every old file is compared byte
for byte after the failure.

Usage: whole_files_cases.py BUILD_DIR
"""
import os
import signal
import subprocess
import sys
import threading
import time
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from case_runner import collector, run_cases  # noqa: E402
import console_programs as cp  # noqa: E402
from disk_files import full_disk as mounted_full_disk, leftovers, read, write  # noqa: E402

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
HEADLESS = os.path.abspath(os.path.join(BUILD, "headless", "zentrix-headless"))
ASM = os.path.abspath(os.path.join(BUILD, "asm", "zentrix-asm"))
V00, V01 = 9367, 140440

RESULTS = []
case = collector(RESULTS)


def run(program, args, cwd, timeout=60):
    return subprocess.run([program] + args, cwd=cwd, capture_output=True, text=True, timeout=timeout)


def full_disk(folder, old_files):
    """A 256 KB full disk at folder/disk holding old_files (disk_files.full_disk)."""
    return mounted_full_disk(os.path.join(folder, "disk"), old_files, 256)


def tone_program(folder):
    write(folder, "tone.bin", cp.sound_program())
    write(folder, "tone.cmc", "rd tone.bin,1000\n")


OLD = {"old.zxs": b"OLD STATE " * 10, "old.pcx": b"OLD PICTURE", "old.wav": b"RIFF OLD WAVE",
       "old.log": b"OLD TRACE\n", "old.vram": b"OLD VRAM", "old.bin": b"OLD IMAGE", "old.hex": b":OLD\n",
       "old.sym": b"OLD SYMBOLS", "old.cmc": b"rd old\n", "old.lst": b"OLD LISTING"}


@case
def headless_outputs_on_a_full_disk_leave_the_old_files(tmp):
    tone_program(tmp)
    outputs = [("--save-state", "old.zxs", "state file"), ("--pcx", "old.pcx", "picture"), ("--wav", "old.wav", ""),
               ("--trace", "old.log", "trace file"), ("--dump-vram", "old.vram", "")]
    with full_disk(tmp, OLD) as disk:
        if disk is None:
            return
        for option, name, what in outputs:
            r = run(HEADLESS, ["tone.cmc", "--frames", "30", "--quiet", option, os.path.join(disk, name)], tmp)
            assert r.returncode == 2, (option, r.returncode, r.stderr)
            assert "cannot write %s" % (what + " " if what else "") in r.stderr, r.stderr
            assert "No space left on device" in r.stderr, r.stderr
            assert read(disk, name) == OLD[name], option
            assert leftovers(disk) == [], leftovers(disk)


@case
def assembler_outputs_on_a_full_disk_leave_the_old_files(tmp):
    write(tmp, "p.asm", " ORG 1020h\nstart: DS 4000h, 0C5h\n")
    outputs = [("-o", "old.bin"), ("--hex", "old.hex"), ("--sym", "old.sym"), ("--listing", "old.lst")]
    with full_disk(tmp, OLD) as disk:
        if disk is None:
            return
        for option, name in outputs:
            r = run(ASM, ["p.asm", option, os.path.join(disk, name)], tmp)
            assert r.returncode == 2 and "No space left on device" in r.stderr, (option, r.returncode, r.stderr)
            assert read(disk, name) == OLD[name], option
        # The command file is small: it fails with the image that fills the disk, and neither is replaced.
        r = run(ASM, ["p.asm", "-o", os.path.join(disk, "old.bin"), "--cmc", os.path.join(disk, "old.cmc")], tmp)
        assert r.returncode == 2, r.stderr
        assert read(disk, "old.bin") == OLD["old.bin"] and read(disk, "old.cmc") == OLD["old.cmc"]
        assert leftovers(disk) == [], leftovers(disk)


@case
def a_run_that_fails_half_way_replaces_nothing(tmp):
    tone_program(tmp)
    for name in ("old.log", "old.zxs", "old.pcx", "old.wav"):
        write(tmp, name, OLD[name])
    # An output that cannot be created before the run: the trace started for it is dropped.
    r = run(HEADLESS, ["tone.cmc", "--frames", "20", "--trace", "old.log", "--wav", "nowhere/x.wav"], tmp)
    assert r.returncode == 2 and "nowhere/x.wav" in r.stderr, r.stderr
    # An output that cannot be written after the run: the others stay unwritten.
    r = run(HEADLESS, ["tone.cmc", "--frames", "20", "--trace", "old.log", "--save-state", "old", "--wav", "old.wav",
                       "--pcx", "nowhere/x.pcx"], tmp)
    assert r.returncode == 2 and "nowhere/x.pcx" in r.stderr, r.stderr
    assert "state saved as" not in r.stdout, "a state that was not put in place is not reported saved: " + r.stdout
    for name in ("old.log", "old.zxs", "old.wav"):
        assert read(tmp, name) == OLD[name], name
    assert leftovers(tmp) == [], leftovers(tmp)
    # The same run with a good name writes all of them.
    r = run(HEADLESS, ["tone.cmc", "--frames", "20", "--trace", "old.log", "--save-state", "old", "--wav", "old.wav",
                       "--pcx", "new.pcx"], tmp)
    assert r.returncode == 0, r.stderr
    assert 'state saved as "old.zxs"' in r.stdout, r.stdout
    assert len(read(tmp, "old.zxs")) == V00 and read(tmp, "old.wav")[:4] == b"RIFF" and read(tmp, "old.log") != OLD[
        "old.log"]

    write(tmp, "big.asm", " ORG 1020h\n DS 100h, 0AAh\n")
    write(tmp, "old.bin", OLD["old.bin"])
    r = run(ASM, ["big.asm", "-o", "old.bin", "--listing", "nowhere/x.lst"], tmp)
    assert r.returncode == 2 and "nowhere/x.lst" in r.stderr, r.stderr
    assert read(tmp, "old.bin") == OLD["old.bin"]
    assert leftovers(tmp) == [], leftovers(tmp)


def wav_samples(path):
    with wave.open(path) as w:
        assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (1, 1, 22050)
        return w.readframes(w.getnframes())


def start_long_run(tmp, extra=()):
    process = subprocess.Popen([HEADLESS, "tone.cmc", "--frames", "10000000", "--wav", "run.wav", "--save-state",
                                "run"] + list(extra), cwd=tmp, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True)
    # Until the run has made a good deal of sound into its temporary file.
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        temporary = [n for n in leftovers(tmp) if n.startswith("run.wav")]
        if temporary and os.path.getsize(os.path.join(tmp, temporary[0])) > 200000:
            break
        time.sleep(0.05)
    return process


@case
def sigterm_and_sigint_end_the_run_as_the_frame_limit_does(tmp):
    tone_program(tmp)
    for number, name in ((signal.SIGTERM, "SIGTERM"), (signal.SIGINT, "SIGINT")):
        write(tmp, "run.wav", OLD["old.wav"])
        write(tmp, "run.zxs", OLD["old.zxs"])
        process = start_long_run(tmp)
        process.send_signal(number)
        out, err = process.communicate(timeout=60)
        assert process.returncode == 0, (name, process.returncode, err)
        last = out.strip().splitlines()[-1]
        assert last.startswith("ran ") and last.endswith("interrupted by " + name), last
        frames = int(last.split()[1])
        samples = wav_samples(os.path.join(tmp, "run.wav"))
        assert len(samples) == frames * 367, (len(samples), frames)
        # The sound is the program's: the same as a run of that many frames.
        r = run(HEADLESS, ["tone.cmc", "--frames", str(frames), "--wav", "ref.wav", "--quiet"], tmp)
        assert r.returncode == 0 and wav_samples(os.path.join(tmp, "ref.wav")) == samples, name
        state = read(tmp, "run.zxs")
        assert len(state) == V00 and state[:17] == b"Zentrix Save V00*", name
        assert leftovers(tmp) == [], leftovers(tmp)
    # A quiet run says so on standard error.
    process = start_long_run(tmp, ["--quiet"])
    process.send_signal(signal.SIGTERM)
    out, err = process.communicate(timeout=60)
    assert process.returncode == 0 and out == "" and "interrupted by SIGTERM" in err, (out, err)


@case
def sigkill_leaves_the_old_files(tmp):
    tone_program(tmp)
    write(tmp, "run.wav", OLD["old.wav"])
    write(tmp, "run.zxs", OLD["old.zxs"])
    process = start_long_run(tmp, ["--trace", "run.log", "--trace-options", "int"])
    process.kill()
    process.communicate(timeout=60)
    assert read(tmp, "run.wav") == OLD["old.wav"] and read(tmp, "run.zxs") == OLD["old.zxs"]
    assert not os.path.exists(os.path.join(tmp, "run.log"))


def whole_state(data):
    return (len(data), data[:17]) in ((V00, b"Zentrix Save V00*"), (V01, b"Zentrix Save V01*"))


@case
def two_runs_saving_the_same_state_at_once_leave_one_whole_file(tmp):
    """Runs with BRAM (V01) and without (V00) save the same name at once, four pairs a
    round; a reader looks at the file all the while: it is always one state, whole."""
    write(tmp, "bram.cmc", "bram on\n")
    write(tmp, "both.zxs", b"")
    path = os.path.join(tmp, "both.zxs")
    seen = {"looks": 0, "torn": 0}
    done = threading.Event()

    def look():
        while not done.is_set():
            with open(path, "rb") as f:
                data = f.read()
            seen["looks"] += 1
            if seen["looks"] > 1 and not whole_state(data):
                seen["torn"] += 1

    for _ in range(3):  # the first whole state, so that the reader has one to see
        subprocess.run([HEADLESS, "--frames", "1", "--quiet", "--save-state", "both"], cwd=tmp, check=True, timeout=60)
    reader = threading.Thread(target=look)
    reader.start()
    try:
        for _ in range(25):
            runs = [subprocess.Popen([HEADLESS, "--frames", "1", "--quiet", "--save-state", "both"] + extra, cwd=tmp)
                    for _ in range(4) for extra in (["bram.cmc"], [])]
            for p in runs:
                assert p.wait(timeout=60) == 0
    finally:
        done.set()
        reader.join()
    assert whole_state(read(tmp, "both.zxs"))
    assert seen["torn"] == 0 and seen["looks"] > 10, seen
    assert leftovers(tmp) == []


def bad_inputs(tmp):
    """A FIFO without a writer, an endless device and a 4 GB sparse file."""
    fifo = os.path.join(tmp, "fifo")
    os.mkfifo(fifo)
    sparse = os.path.join(tmp, "sparse")
    with open(sparse, "wb") as f:
        f.truncate(4 << 30)
    return [("fifo", "not a regular file"), ("/dev/zero", "not a regular file"), ("sparse", "larger than")]


@case
def every_headless_input_refuses_fifos_devices_and_huge_files(tmp):
    for name, reason in bad_inputs(tmp):
        cmc = name + ".cmc"
        if name == "/dev/zero":
            cmc = os.path.join(tmp, "zero.cmc")
            os.symlink("/dev/zero", cmc)
        else:
            os.symlink(name, os.path.join(tmp, cmc))
        for args, what in ((["--bin", name + ",1000"], "binary"), (["--hex", name], "HEX file"),
                           (["--state", name], "state file"), (["--config", name], "configuration"),
                           ([cmc], "command file")):
            r = run(HEADLESS, args + ["--quiet"], tmp, timeout=20)
            assert r.returncode == 2, (args, r.returncode, r.stderr)
            assert 'cannot load %s "' % what in r.stderr and (reason in r.stderr or what == "state file"), \
                (args, r.stderr)
            assert "terminate" not in r.stderr and "bad_alloc" not in r.stderr


@case
def every_assembler_input_refuses_fifos_devices_folders_and_huge_files(tmp):
    os.mkdir(os.path.join(tmp, "somedir"))
    inputs = bad_inputs(tmp) + [("somedir", "Is a directory")]
    for name, reason in inputs:
        r = run(ASM, [name, "-o", "x.bin"], tmp, timeout=20)
        assert r.returncode == 2 and "cannot read %s (%s" % (name, reason) in r.stderr, (name, r.returncode, r.stderr)
        assert not os.path.exists(os.path.join(tmp, "x.bin"))
        for directive in ("INCLUDE", "INCBIN"):
            write(tmp, "inc.asm", ' ORG 1020h\n %s "%s"\n' % (directive, os.path.abspath(os.path.join(tmp, name))
                                                             if name.startswith("/") is False else name))
            r = run(ASM, ["inc.asm", "-o", "x.bin"], tmp, timeout=20)
            assert r.returncode == 2 and reason in r.stderr, (directive, name, r.stderr)


@case
def the_assembler_refuses_command_file_names_the_loader_cannot_read(tmp):
    write(tmp, "p.asm", " ORG 1020h\n NOP\n")
    for args, reason in (
            (["-o", "prog \u00fc.bin"], "blank"),
            (["-o", "prog.hex"], "Intel HEX"),
            (["--hex", "prog.bin"], "ending in .hex"),
            (["-o", "p.bin", "--sym", "a,b.sym"], "comma"),
            (["-o", "n" * 200 + "/" + "n" * 100 + ".bin"], "300 characters")):
        r = run(ASM, ["p.asm", "--cmc", "load.cmc"] + args, tmp)
        assert r.returncode == 2 and reason in r.stderr, (args, r.returncode, r.stderr)
        assert sorted(os.listdir(tmp)) == ["p.asm"], os.listdir(tmp)
    r = run(ASM, ["p.asm", "--cmc", "load.cmc", "-o", "pr\u00fcf,1.bin"], tmp)
    assert r.returncode == 0, r.stderr
    r = run(HEADLESS, ["load.cmc", "--frames", "1", "--dump-vram", "v.bin", "--until-pc", "1021"], tmp)
    assert r.returncode == 0, r.stdout + r.stderr


sys.exit(run_cases(RESULTS))
