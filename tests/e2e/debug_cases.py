#!/usr/bin/env python3
"""End-to-end tests of zentrix-headless --debug: the console driven through a pipe as a
script drives it (one command, then its answer, then the next), from a command file and
on a terminal, with small console programs written here as bytes.

Usage: debug_cases.py BUILD_DIR
"""
import json
import os
import pty
import select
import subprocess
import sys
import time

from case_runner import collector, run_cases

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_programs import EI, IE0, IRET, LOOP_HERE, image, inc, mov_port_imm  # noqa: E402

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
RUNNER = os.path.abspath(os.path.join(BUILD, "headless", "zentrix-headless"))
RESULTS = []
case = collector(RESULTS)

# The LCDC interrupt handler at 1040h counts the frames in internal RAM 80h.
COUNTER = image(mov_port_imm(IE0, 0x01) + EI + LOOP_HERE, vectors={7: 0x1040}, extra={0x1040: inc(0x80) + IRET})
SPIN = 0x1023  # the BR T,$ the program waits in


def write(tmp, name, data):
    path = os.path.join(tmp, name)
    with open(path, "wb" if isinstance(data, bytes) else "w") as f:
        f.write(data)
    return path


def run(args, tmp, commands):
    return subprocess.run([RUNNER] + args, cwd=tmp, input=commands, capture_output=True, text=True, timeout=60)


def answers(result):
    """Every line of standard output as JSON: nothing else may be there."""
    return [json.loads(line) for line in result.stdout.splitlines()]


class Console:
    """zentrix-headless --debug --json behind two pipes, one command at a time."""

    def __init__(self, tmp, args):
        self.p = subprocess.Popen([RUNNER] + args + ["--debug", "--json"], cwd=tmp, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, bufsize=0)
        self.pending = b""

    def ask(self, command, seconds=20):
        """Sends a command and waits (bounded) for its one answer line."""
        self.p.stdin.write((command + "\n").encode())
        self.p.stdin.flush()
        deadline = time.monotonic() + seconds
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            assert left > 0, "no answer to %r" % command
            ready, _, _ = select.select([self.p.stdout], [], [], left)
            if ready:
                chunk = os.read(self.p.stdout.fileno(), 4096)
                assert chunk, "the console ended before answering %r" % command
                self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return json.loads(line)

    def close(self):
        self.p.stdin.close()
        code = self.p.wait(timeout=30)
        self.p.stdout.close()
        self.p.stderr.close()
        return code


@case
def a_script_reads_each_answer_before_it_sends_the_next_command(tmp):
    write(tmp, "count.bin", COUNTER)
    c = Console(tmp, ["--bin", "count.bin,1000", "--frames", "5"])
    first = c.ask("step")
    assert first == {"ok": True, "stop": {"pc": 0x1022, "reason": "step", "breakpoint": None, "steps": 1,
                                          "frame": 0}}, first
    assert c.ask("break 1040h if [80h] == 2") == {"ok": True, "id": 1}
    stop = c.ask("continue")["stop"]
    assert (stop["pc"], stop["reason"], stop["breakpoint"]) == (0x1040, "breakpoint", 1), stop
    assert c.ask("print [80h]") == {"ok": True, "value": 2}
    regs = c.ask("regs")["regs"]
    assert regs["pc"] == 0x1040 and regs["IE0"] == 1 and len(regs) == 129, regs
    position = c.ask("info position")
    assert position["frame"] == stop["frame"] and position["steps"] == stop["steps"], position
    assert c.ask("delete 1") == {"ok": True}
    stop = c.ask("c 2")["stop"]
    assert stop["reason"] == "frames" and stop["frame"] == position["frame"] + 2, stop
    bad = c.ask("x 10000h")
    assert bad == {"ok": False, "error": "65536 outside the logical space (0-FFFFh) (column 3)", "column": 3}, bad
    assert c.ask("quit") == {"ok": True}
    assert c.close() == 4, "a command failed"


@case
def a_command_file_runs_and_the_outputs_are_written_at_its_end(tmp):
    write(tmp, "count.bin", COUNTER)
    write(tmp, "session.txt", "# frames and a picture\n\nstep 3\ncontinue 4\nprint [80h]\n")
    r = run(["--bin", "count.bin,1000", "--debug", "session.txt", "--json", "--pcx", "end.pcx",
             "--save-state", "end", "--wav", "end.wav", "--dump-vram", "end.vram", "--trace", "end.log",
             "--trace-options", "int"], tmp, "")
    assert r.returncode == 0, (r.returncode, r.stderr)
    a = answers(r)
    assert len(a) == 3, a
    assert a[1]["stop"]["reason"] == "frames" and a[1]["stop"]["frame"] == 4, a[1]
    assert a[2]["value"] in (3, 4), a[2]
    for name in ("end.pcx", "end.zxs", "end.wav", "end.vram", "end.log"):
        assert os.path.getsize(os.path.join(tmp, name)) > 0, name
    assert "INT: LCDC" in open(os.path.join(tmp, "end.log")).read()
    with open(os.path.join(tmp, "end.wav"), "rb") as f:
        assert len(f.read()) == 44 + 4 * 367, "the frames the session ran"


@case
def text_answers_and_a_failed_command_that_the_session_survives(tmp):
    write(tmp, "count.bin", COUNTER)
    r = run(["--bin", "count.bin,1000", "--debug"], tmp, "print 6 * 7\nfrobnicate\nprint 1 +\nstep\n")
    assert r.returncode == 4, r.returncode
    lines = r.stdout.splitlines()
    assert lines[0] == "42 (2Ah)", lines
    assert lines[1] == "error: unknown command 'frobnicate' (column 1)", lines
    assert lines[2] == "error: a value is missing (column 10)", lines
    assert lines[3] == "stopped: step at 1022h, steps 1, frame 0", lines
    assert "(zx)" not in r.stdout, "no prompt without a terminal"


@case
def the_machines_own_notes_stay_off_the_answers(tmp):
    write(tmp, "count.bin", COUNTER)
    r = run(["--bin", "count.bin,1000", "--debug", "-", "--json"], tmp, "load missing.bin,0\nload-state missing.zxs\n")
    assert r.returncode == 4
    a = answers(r)
    assert a == [{"ok": False, "error": "cannot read 'missing.bin' (column 6)", "column": 6},
                 {"ok": False, "error": "cannot read 'missing.zxs' (column 12)", "column": 12}], a


@case
def exit_status_and_usage(tmp):
    write(tmp, "count.bin", COUNTER)
    ok = run(["--bin", "count.bin,1000", "--debug", "--json"], tmp, "step\n")
    assert ok.returncode == 0 and len(answers(ok)) == 1, (ok.returncode, ok.stdout)
    usage = run(["--json"], tmp, "")
    assert usage.returncode == 1 and "--json needs --debug" in usage.stderr, usage.stderr
    missing = run(["--debug", "nothing.txt"], tmp, "")
    assert missing.returncode == 2 and "nothing.txt" in missing.stderr, (missing.returncode, missing.stderr)
    load = run(["--bin", "absent.bin,1000", "--debug"], tmp, "step\n")
    assert load.returncode == 2 and load.stdout == "", (load.returncode, load.stdout)


@case
def a_command_file_to_load_is_not_the_console_file(tmp):
    write(tmp, "count.bin", COUNTER)
    write(tmp, "game.cmc", "rd count.bin,1000\nbp 1040\n")
    r = run(["--debug", "game.cmc", "--json"], tmp, "info breakpoints\ncontinue\n")
    assert r.returncode == 0, r.stderr
    a = answers(r)
    assert a[0]["breakpoints"][0]["address"] == 0x1040 and a[0]["breakpoints"][0]["id"] == 1, a
    assert a[1]["stop"]["pc"] == 0x1040 and a[1]["stop"]["reason"] == "breakpoint", a


@case
def buttons_from_the_command_line_and_from_commands(tmp):
    # The program copies P0 (the first button column scan) into 81h over and over.
    code = bytes([0x48, 0x14, 0x81]) + LOOP_HERE[:1] + bytes([0xFB])  # MOV 81h,P0; BR T,back
    write(tmp, "keys.bin", image(code))
    r = run(["--bin", "keys.bin,1000", "--debug", "--json", "--press", "a@0-0"], tmp,
            "step 2\nprint [81h]\ncontinue 1\nstep 2\nprint [81h]\npress up\nstep 2\nprint [81h]\n")
    assert r.returncode == 0, r.stderr
    a = answers(r)
    held, released, up = a[1]["value"], a[4]["value"], a[7]["value"]
    assert held & 0x80 == 0 and released & 0x80 == 0x80, (held, released)
    assert up & 0x01 == 0 and up & 0x80 == 0x80, up


@case
def a_terminal_gets_the_prompt_and_the_line_editor(tmp):
    write(tmp, "count.bin", COUNTER)
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(tmp)
        os.execv(RUNNER, [RUNNER, "--bin", "count.bin,1000", "--debug"])
    seen = b""

    def read_until(text, seconds=20):
        nonlocal seen
        deadline = time.monotonic() + seconds
        while text not in seen:
            left = deadline - time.monotonic()
            assert left > 0, "no %r in %r" % (text, seen)
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                try:
                    seen += os.read(fd, 4096)
                except OSError:
                    break

    try:
        read_until(b"(zx) ")
        os.write(fd, b"print 20 + 22\r")
        read_until(b"42 (2Ah)")
        libedit = b"libedit" in subprocess.run(["ldd", RUNNER], capture_output=True).stdout
        if libedit:
            seen = b""
            os.write(fd, b"\x1b[A\r")  # the line before again, from the history
            read_until(b"42 (2Ah)")
        os.write(fd, b"quit\r")
        read_until(b"bye")
    finally:
        _, status = os.waitpid(pid, 0)
        os.close(fd)
    assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status


def main():
    return run_cases(RESULTS)


if __name__ == "__main__":
    sys.exit(main())
