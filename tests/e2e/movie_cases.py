#!/usr/bin/env python3
"""End-to-end tests of zentrix-headless's movies and history options on the demo: a movie
replays to the same frames, picture and sound; --verify names the first frame that
differs (exit 5); damaged, truncated, foreign, other-version and other-image movies are
refused with the file and the reason (exit 2) before anything runs.

Usage: movie_cases.py BUILD_DIR
"""
import os
import struct
import subprocess
import sys

import xxhash

from case_runner import collector, run_cases

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
RUNNER = os.path.join(BUILD, "headless", "zentrix-headless")
DEMO = os.path.join(BUILD, "demo", "demo.cmc")
BLIT = os.path.join(BUILD, "demo", "blit.cmc")

RESULTS = []
case = collector(RESULTS)

HASHES = 7 * 4      # one frame's machine hashes
INPUT = 50          # one input record


def run(args, cwd):
    return subprocess.run([RUNNER] + args, cwd=cwd, capture_output=True, text=True, timeout=120)


def read(path):
    with open(path, "rb") as f:
        return bytearray(f.read())


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def with_checksum(body):
    """The movie's bytes with a checksum that matches them again."""
    return body[:-8] + struct.pack("<Q", xxhash.xxh3_64_intdigest(bytes(body[:-8])))


def layout(movie):
    """Offsets of the inputs and the frame hashes of a movie's bytes."""
    snapshot = struct.unpack_from("<I", movie, 72)[0]
    inputs_at = 76 + snapshot
    count = struct.unpack_from("<I", movie, inputs_at)[0]
    frames_at = inputs_at + 4 + count * INPUT
    frames = struct.unpack_from("<I", movie, frames_at)[0]
    return inputs_at + 4, count, frames_at + 4, frames


def record(tmp, name="run.zxm", frames=200):
    r = run([DEMO, "--frames", str(frames), "--press", "a@10-40", "--press", "left@50-90",
             "--touch", "5,3@100-120", "--record", name, "--pcx", "rec.pcx", "--wav", "rec.wav"], tmp)
    assert r.returncode == 0, r.stderr
    return os.path.join(tmp, name)


@case
def a_movie_replays_to_the_same_frames_picture_and_sound(tmp):
    movie = read(record(tmp))
    assert movie[:8] == b"ZXMOVIE\x1a", movie[:8]
    _, inputs, _, frames = layout(movie)
    assert inputs >= 6 and frames == 200, (inputs, frames)
    r = run([DEMO, "--replay", "run.zxm", "--verify", "--pcx", "rep.pcx", "--wav", "rep.wav"], tmp)
    assert r.returncode == 0, r.stderr
    assert "ran 200 frames" in r.stdout, r.stdout
    assert read(os.path.join(tmp, "rec.pcx")) == read(os.path.join(tmp, "rep.pcx"))
    assert read(os.path.join(tmp, "rec.wav")) == read(os.path.join(tmp, "rep.wav"))


@case
def verify_names_the_first_frame_that_differs_and_what_differs(tmp):
    path = record(tmp)
    movie = read(path)
    _, _, frames_at, _ = layout(movie)
    # Frame 37's video RAM hash (part 4).
    at = frames_at + 36 * HASHES + 4 * 4
    movie[at] ^= 0x01
    write(path, with_checksum(movie))
    r = run([DEMO, "--replay", "run.zxm", "--verify"], tmp)
    assert r.returncode == 5, (r.returncode, r.stderr)
    assert 'movie "run.zxm" differs from this run at frame 37: video RAM' in r.stderr, r.stderr
    # Without --verify the same movie just replays.
    assert run([DEMO, "--replay", "run.zxm"], tmp).returncode == 0


@case
def an_input_of_another_frame_shows_where_the_run_leaves_the_movie(tmp):
    path = record(tmp)
    movie = read(path)
    inputs_at, count, _, _ = layout(movie)
    # The first button (the A button at frame 10; kind 0, the ports) comes 10000 steps later.
    first = next(inputs_at + i * INPUT for i in range(count) if movie[inputs_at + i * INPUT + 9] == 0)
    steps = struct.unpack_from("<Q", movie, first)[0]
    struct.pack_into("<Q", movie, first, steps + 10000)
    struct.pack_into("<B", movie, first + 8, 0)  # at a position, where it is applied as it comes
    write(path, with_checksum(movie))
    r = run([DEMO, "--replay", "run.zxm", "--verify"], tmp)
    assert r.returncode == 5, (r.returncode, r.stderr)
    # Hash 10 follows the tenth frame end, where the press came: the input ports differ.
    assert "at frame 10: timers, loop, mapping, ports" in r.stderr, r.stderr


@case
def bad_movies_are_refused_with_the_file_and_the_reason(tmp):
    good = read(record(tmp))
    flipped = bytearray(good)
    flipped[len(good) // 2] ^= 0x40
    other_version = bytearray(good)
    other_version[8] = 9
    cases = [
        ("damaged.zxm", flipped, "its checksum does not match"),
        ("short.zxm", good[:len(good) - 100], "its checksum does not match"),
        ("foreign.zxm", b"PK\x03\x04" + good[4:], "it is not a Zentrix movie"),
        ("version.zxm", with_checksum(other_version), "version 9"),
        ("empty.zxm", b"", "it is not a Zentrix movie"),
    ]
    for name, data, reason in cases:
        write(os.path.join(tmp, name), data)
        r = run([DEMO, "--replay", name, "--pcx", "out.pcx"], tmp)
        assert r.returncode == 2, (name, r.returncode, r.stderr)
        assert ('cannot replay movie "%s": ' % name) in r.stderr and reason in r.stderr, (name, r.stderr)
        assert not os.path.exists(os.path.join(tmp, "out.pcx")), name  # nothing ran
    r = run([DEMO, "--replay", "missing.zxm"], tmp)
    assert r.returncode == 2 and "cannot be opened" in r.stderr, r.stderr
    # The demo's movie on another program.
    r = run([BLIT, "--replay", "run.zxm"], tmp)
    assert r.returncode == 2 and "other program images" in r.stderr, r.stderr


@case
def movie_and_history_options_are_checked(tmp):
    for args, text in [(["--verify"], "--verify checks a movie"),
                       (["--replay", "x.zxm", "--press", "a@1-2"], "takes the place of --press"),
                       (["--history", "lots"], "--history takes megabytes"),
                       (["--history", "5000"], "--history takes megabytes"),
                       (["--record"], "--record needs a value")]:
        r = run([DEMO] + args, tmp)
        assert r.returncode == 1 and text in r.stderr, (args, r.stderr)
    # Any budget runs the same machine, and none at all too.
    pictures = []
    for budget in ("0", "1", "64"):
        r = run([DEMO, "--frames", "120", "--press", "s@5-30", "--history", budget, "--pcx", budget + ".pcx"], tmp)
        assert r.returncode == 0, r.stderr
        pictures.append(read(os.path.join(tmp, budget + ".pcx")))
    assert pictures[0] == pictures[1] == pictures[2]


@case
def a_movie_that_cannot_be_written_fails_the_run_with_2(tmp):
    r = run([DEMO, "--frames", "5", "--record", os.path.join(tmp, "no", "such", "dir.zxm")], tmp)
    assert r.returncode == 2 and "cannot write movie" in r.stderr, r.stderr


if __name__ == "__main__":
    sys.exit(run_cases(RESULTS))
