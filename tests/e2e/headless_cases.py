#!/usr/bin/env python3
"""End-to-end tests of zentrix-headless: small console programs written here as bytes,
run from the outside, and the files the runs leave behind checked by independent readers.

Usage: headless_cases.py BUILD_DIR
"""
import math
import os
import struct
import subprocess
import sys
import wave

from PIL import Image

from case_runner import collector, run_cases

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
RUNNER = os.path.abspath(os.path.join(BUILD, "headless", "zentrix-headless"))

# State-file offsets of the machine's RAM.
STATE_INTERNAL_RAM = 151

RESULTS = []
case = collector(RESULTS)


def run(args, cwd):
    return subprocess.run([RUNNER] + args, cwd=cwd, capture_output=True, text=True, timeout=120)


# ---- The instruction forms these programs use (shared with the wine tests) ----
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_programs import (  # noqa: E402
    CODE, DMBR, DMC, DMDX, DMDY, DMPL, DMVP, DMX1, DMX2, DMY1, DMY2, EI, HALT, IE0, IR0, IRET, LCV,
    LOOP_HERE, NOP, P0, P1, P2, P3, image, inc as inc_reg, mov as mov_reg_reg, mov_imm as mov_reg_imm,
    mov_port_imm)

SGC, SG0L, SG0TH, SG0TL, SG0W0 = 0x40, 0x42, 0x46, 0x47, 0x60


def write(tmp, name, data):
    path = os.path.join(tmp, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


# LCDC interrupt counter: the handler at 1040h increments internal RAM 80h.
LCDC_COUNTER = image(mov_port_imm(IE0, 0x01) + EI + LOOP_HERE,
                     vectors={7: 0x1040}, extra={0x1040: inc_reg(0x80) + IRET})


def pattern_shade(column, row):
    return (column // 40 + row // 20) % 4


def dma_picture_program():
    """ROM bank 2 holds a 160 x 160 picture (one 64-byte line per screen column);
    the program sets 160 columns and copies it into video page 0 with HALT."""
    rom = bytearray(0x4000)
    for column in range(160):
        for row in range(160):
            shift = 6 - 2 * (row % 4)
            rom[column * 64 + row // 4] |= pattern_shade(column, row) << shift
    code = (mov_reg_imm(LCV, 0x10) + mov_reg_imm(DMX1, 0) + mov_reg_imm(DMY1, 0) +
            mov_reg_imm(DMDX, 159) + mov_reg_imm(DMDY, 159) + mov_reg_imm(DMX2, 0) +
            mov_reg_imm(DMY2, 0) + mov_reg_imm(DMPL, 0xE4) + mov_reg_imm(DMBR, 2) +
            mov_reg_imm(DMVP, 0) + mov_reg_imm(DMC, 0x83) + HALT + LOOP_HERE)
    return image(code), bytes(rom)


def run_picture_program(tmp, args):
    """Writes the picture program and its ROM bank and runs them with args."""
    code, rom = dma_picture_program()
    write(tmp, "pic.bin", code)
    write(tmp, "pic.rom", rom)
    return run(["--bin", "pic.bin,1000", "--bin", "pic.rom,8000"] + args, tmp)


@case
def lcdc_interrupts_are_counted_for_ten_frames(tmp):
    prog = write(tmp, "count.bin", LCDC_COUNTER)
    r = run(["--bin", prog + ",1000", "--frames", "10", "--save-state", "count.zxs"], tmp)
    assert r.returncode == 0, r.stderr
    state = open(os.path.join(tmp, "count.zxs"), "rb").read()
    assert state[:17] == b"Zentrix Save V00*" and len(state) == 9367
    # A frame's request is taken at the end of the next frame's first line: the tenth
    # frame's request is still pending when the run stops.
    assert state[STATE_INTERNAL_RAM + 0x80] == 9, state[STATE_INTERNAL_RAM + 0x80]
    assert "ran 10 frames" in r.stdout, r.stdout


@case
def a_dma_picture_is_written_as_pcx_and_raw_video_memory(tmp):
    r = run_picture_program(tmp, ["--frames", "2", "--pcx", "pic.pcx", "--dump-vram", "vram.bin"])
    assert r.returncode == 0, r.stderr
    vram = open(os.path.join(tmp, "vram.bin"), "rb").read()
    assert len(vram) == 16384
    shades = {255: 0, 191: 1, 128: 2, 0: 3}
    pcx = Image.open(os.path.join(tmp, "pic.pcx")).convert("RGB")
    assert pcx.size == (160, 160), pcx.size
    for column in range(160):
        for row in range(160):
            expected = pattern_shade(column, row)
            byte = vram[column * 40 + row // 4]
            assert (byte >> (6 - 2 * (row % 4))) & 3 == expected, (column, row)
            red = pcx.getpixel((column, row))[0]
            assert shades.get(red) == expected, (column, row, red)


@case
def scale_four_enlarges_every_pixel(tmp):
    r = run_picture_program(tmp, ["--frames", "2", "--pcx", "big.pcx", "--scale", "4", "--quiet"])
    assert r.returncode == 0 and r.stdout == "", (r.returncode, r.stdout)
    pcx = Image.open(os.path.join(tmp, "big.pcx")).convert("L")
    assert pcx.size == (640, 640)
    assert pcx.getpixel((4 * 45 + 3, 4 * 25 + 1)) == pcx.getpixel((4 * 45, 4 * 25))
    assert pcx.getpixel((4 * 45, 4 * 25)) != pcx.getpixel((4 * 5, 4 * 5))


@case
def a_tone_on_channel_0_has_the_frequency_of_its_period(tmp):
    period = 200
    code = b"".join(mov_reg_imm(SG0W0 + k, 0x77 if k < 8 else 0x88) for k in range(16))
    code += (mov_reg_imm(SG0L, 0x1F) + mov_reg_imm(SG0TH, period >> 8) +
             mov_reg_imm(SG0TL, period & 0xFF) + mov_reg_imm(SGC, 0x81) + LOOP_HERE)
    write(tmp, "tone.bin", image(code))
    r = run(["--bin", "tone.bin,1000", "--frames", "60", "--wav", "tone.wav"], tmp)
    assert r.returncode == 0, r.stderr
    with wave.open(os.path.join(tmp, "tone.wav")) as w:
        assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (1, 1, 22050)
        samples = w.readframes(w.getnframes())
    assert len(samples) == 60 * 367, len(samples)
    body = samples[367 * 2:]               # the tone is set up during the first frame
    rising = sum(1 for a, b in zip(body, body[1:]) if a < 128 <= b)
    measured = rising * 22050 / len(body)
    step = (1301652727 // 22050) * 4 // period
    expected = 22050 * step / 65536
    assert abs(measured - expected) / expected < 0.03, (measured, expected)


KEYPAD = image(mov_port_imm(P2, 0x7F) + mov_port_imm(P1, 0xFF) + mov_port_imm(P3, 0xFF) +
               mov_reg_reg(0x80, P0) + b"\xd8\xfb")  # BR T back to the MOV


@case
def a_pressed_button_changes_what_the_program_reads(tmp):
    write(tmp, "keys.bin", KEYPAD)
    seen = {}
    for name, extra in (("idle", []), ("a", ["--press", "a@0-5"]), ("up", ["--press", "up@0-5"])):
        r = run(["--bin", "keys.bin,1000", "--frames", "3", "--save-state", name + ".zxs"] + extra, tmp)
        assert r.returncode == 0, r.stderr
        seen[name] = open(os.path.join(tmp, name + ".zxs"), "rb").read()[STATE_INTERNAL_RAM + 0x80]
    assert seen == {"idle": 0xFF, "a": 0x7F, "up": 0xFE}, seen


@case
def a_released_button_reads_as_idle_again(tmp):
    write(tmp, "keys.bin", KEYPAD)
    r = run(["--bin", "keys.bin,1000", "--frames", "4", "--press", "a@0-1", "--save-state", "k.zxs"], tmp)
    assert r.returncode == 0, r.stderr
    assert open(os.path.join(tmp, "k.zxs"), "rb").read()[STATE_INTERNAL_RAM + 0x80] == 0xFF


@case
def the_trace_shows_instructions_interrupts_and_dma(tmp):
    write(tmp, "count.bin", LCDC_COUNTER)
    r = run(["--bin", "count.bin,1000", "--frames", "3", "--trace", "run.log"], tmp)
    assert r.returncode == 0, r.stderr
    lines = open(os.path.join(tmp, "run.log")).read().splitlines()
    assert lines[0].startswith("1020h : C8h 01h XXX XXX MOV "), lines[:3]
    assert "INT: LCDC [100Eh]=1040h " in lines, [l for l in lines if l.startswith("INT")][:3]
    r = run_picture_program(tmp, ["--frames", "1", "--trace", "dma.log", "--trace-options", "dma"])
    assert r.returncode == 0, r.stderr
    lines = open(os.path.join(tmp, "dma.log")).read().splitlines()
    assert lines == ["DMA: ROM->VRAM (..O) Src:00h,00h->Dst:00h,00h Size:A0h,A0h DMPL:E4h DMBR:02h DMVP:00h"], lines


@case
def a_command_file_breakpoint_ends_the_run_before_the_instruction(tmp):
    write(tmp, "count.bin", LCDC_COUNTER)
    write(tmp, "stop.cmc", b"; load the counter and stop in its handler\nrd count.bin,1000\nbp 1040\n")
    r = run(["stop.cmc", "--frames", "50", "--save-state", "stop.zxs"], tmp)
    assert r.returncode == 0, (r.returncode, r.stderr)
    assert "pc=1040h" in r.stdout and "breakpoint" in r.stdout, r.stdout
    state = open(os.path.join(tmp, "stop.zxs"), "rb").read()
    assert struct.unpack_from("<H", state, 21)[0] == 0x1040
    assert state[STATE_INTERNAL_RAM + 0x80] == 0      # the INC has not run yet


@case
def until_pc_stops_there_or_reports_that_it_was_not_reached(tmp):
    write(tmp, "count.bin", LCDC_COUNTER)
    r = run(["--bin", "count.bin,1000", "--until-pc", "0x1040", "--frames", "5"], tmp)
    assert r.returncode == 0 and "pc=1040h" in r.stdout, (r.returncode, r.stdout)
    r = run(["--bin", "count.bin,1000", "--until-pc", "1050", "--frames", "5"], tmp)
    assert r.returncode == 3, (r.returncode, r.stdout)
    assert "ran 5 frames" in r.stdout


def sym_column(address, bank, name):
    """One 26-character column of a symbol file, the name right-aligned as zentrix-asm writes it."""
    return "%04X:%03X %16s " % (address, bank, name)


@case
def address_options_take_symbols_of_the_loaded_symbol_files(tmp):
    write(tmp, "count.bin", LCDC_COUNTER)
    # "add" is also a hexadecimal number: the symbol of that name wins, 0x makes it the number.
    write(tmp, "count.sym", (sym_column(0x1040, 0, "handler") + sym_column(0x1040, 0, "add") +
                             sym_column(0x4000, 4, "picture") + "\n" + sym_column(0x1042, 0, "after") + "\n").encode())
    write(tmp, "count.cmc", b"rd count.bin,1000\nrd count.sym\n")
    for address in ("handler", "handler+0", "after-2", "add", "0x1040"):
        r = run(["count.cmc", "--until-pc", address, "--frames", "5"], tmp)
        assert r.returncode == 0 and "pc=1040h, --until-pc reached" in r.stdout, (address, r.stdout, r.stderr)
    r = run(["count.cmc", "--until-pc", "handler+2", "--frames", "5"], tmp)
    assert r.returncode == 0 and "pc=1042h" in r.stdout, r.stdout
    r = run(["count.cmc", "--until-pc", "0xadd", "--frames", "2"], tmp)
    assert r.returncode == 3, (r.returncode, r.stdout)
    r = run(["count.cmc", "--until-pc", "nothere", "--frames", "2"], tmp)
    assert r.returncode == 1 and 'no symbol "nothere" in the loaded symbol files' in r.stderr, r.stderr
    r = run(["count.cmc", "--until-pc", "handler+F000", "--frames", "2"], tmp)
    assert r.returncode == 1 and "handler+F000 is 10040h, outside 0-FFFFh" in r.stderr, r.stderr
    # --bin and --hex take a symbol's physical address (bank 4 at 4000h: physical 8000h).
    code, rom = dma_picture_program()
    write(tmp, "pic.bin", code)
    write(tmp, "pic.rom", rom)
    r = run(["count.cmc", "--bin", "pic.bin,1000", "--bin", "pic.rom,picture", "--frames", "2",
             "--pcx", "pic.pcx"], tmp)
    assert r.returncode == 0, r.stderr
    assert Image.open(os.path.join(tmp, "pic.pcx")).convert("L").getpixel((45, 25)) != 255, "the picture was loaded"


@case
def a_command_file_that_cannot_load_a_file_exits_with_2_and_names_the_line(tmp):
    write(tmp, "count.bin", LCDC_COUNTER)
    write(tmp, "game.cmc", b"; the program\nrd count.bin,1000\nrd nothere.bin,1000\nrd count.bin\n")
    r = run(["game.cmc", "--frames", "1"], tmp)
    assert r.returncode == 2, (r.returncode, r.stdout)
    assert "game.cmc:3: rd nothere.bin,1000: not loaded" in r.stderr, r.stderr
    assert "game.cmc:4: rd count.bin: a binary without an address loads nothing" in r.stderr, r.stderr
    assert "ran " not in r.stdout, "the machine does not run"
    # A word that is neither a command nor a block is named, and the run goes on.
    write(tmp, "words.cmc", b"rd count.bin,1000\n{setup\nbp 1040\n}\nsetupp\nsetup\n")
    r = run(["words.cmc", "--frames", "5", "--quiet"], tmp)
    assert r.returncode == 0, (r.returncode, r.stderr)
    assert r.stderr == "words.cmc:5: 'setupp' is neither a command nor a block of this file\n", r.stderr
    r = run(["words.cmc", "--frames", "5"], tmp)
    assert "pc=1040h, stopped at a breakpoint" in r.stdout, r.stdout


@case
def a_key_held_for_one_frame_and_the_notes_of_a_run(tmp):
    write(tmp, "keys.bin", KEYPAD)
    seen = {}
    for frames in (2, 3):
        r = run(["--bin", "keys.bin,1000", "--frames", str(frames), "--press", "a@1", "--save-state", "k.sav"], tmp)
        assert r.returncode == 0, r.stderr
        assert 'state saved as "k.zxs"' in r.stdout, r.stdout
        assert "Autodetecting" not in r.stdout, r.stdout
        seen[frames] = open(os.path.join(tmp, "k.zxs"), "rb").read()[STATE_INTERNAL_RAM + 0x80]
    assert seen == {2: 0x7F, 3: 0xFF}, seen      # held in frame 1, released after it
    r = run(["--state", "k.sav", "--frames", "1"], tmp)
    assert r.returncode == 2 and '"k.sav" (state files end in .zxs: "k.zxs" is there)' in r.stderr, r.stderr
    r = run(["--state", "k.zxs", "--frames", "1", "--verbose"], tmp)
    assert r.returncode == 0 and r.stdout.startswith("Please wait. Autodetecting"), r.stdout


@case
def usage_errors_exit_with_1(tmp):
    for args in (["--frames"], ["--frames", "x"], ["--bin", "a.bin"], ["--bogus"], ["prog.txt"],
                 ["--press", "q@0-1"], ["--touch", "D,0@0-1"], ["--scale", "5"], ["--trace-options", "xyz"],
                 ["--trace-options", "calls"], ["--press", "a@2-1"], ["--until-pc", "1+2"], ["--bin", "a.bin,-3"]):
        r = run(args, tmp)
        assert r.returncode == 1, (args, r.returncode)
        assert "usage:" in r.stderr, args


@case
def a_file_that_cannot_be_loaded_exits_with_2_and_is_named(tmp):
    for args in (["--bin", "missing.bin,1000"], ["--hex", "missing.hex"], ["--state", "missing.zxs"],
                 ["missing.cmc"], ["--config", "missing.ini"]):
        r = run(args, tmp)
        assert r.returncode == 2, (args, r.returncode)
        assert "missing." in r.stderr, (args, r.stderr)
    write(tmp, "big.bin", b"\0" * 0x2000)
    r = run(["--bin", "big.bin,1FF000"], tmp)
    assert r.returncode == 2 and "big.bin" in r.stderr


@case
def a_missing_option_value_is_a_usage_error(tmp):
    for args in (["--pcx", "--quiet"], ["--save-state", "--frames", "3"], ["--trace", ""]):
        r = run(args, tmp)
        assert r.returncode == 1 and "needs a value" in r.stderr, (args, r.returncode, r.stderr)
    assert not os.path.exists(os.path.join(tmp, "--quiet"))


@case
def a_folder_is_not_a_file_that_can_be_loaded(tmp):
    os.mkdir(os.path.join(tmp, "folder.cmc"))
    for args in (["folder.cmc"], ["--bin", "folder.cmc,1000"], ["--hex", "folder.cmc"],
                 ["--state", "folder.cmc"], ["--config", "folder.cmc"]):
        r = run(args, tmp)
        assert r.returncode == 2 and "folder.cmc" in r.stderr, (args, r.returncode, r.stderr)


@case
def outputs_that_cannot_be_written_exit_with_2(tmp):
    cmc = os.path.join(FIXTURES, "bench.cmc")
    for args in (["--pcx", "/dev/full"], ["--trace", "/dev/full"], ["--wav", "/dev/full"],
                 ["--dump-vram", "/dev/full"]):
        r = run([cmc, "--frames", "2"] + args, tmp)
        assert r.returncode == 2 and "/dev/full" in r.stderr, (args, r.returncode, r.stderr)


@case
def a_configuration_file_sets_the_speed(tmp):
    write(tmp, "count.bin", LCDC_COUNTER)
    write(tmp, "slow.ini", b"Speed=50\n")
    r = run(["--bin", "count.bin,1000", "--config", "slow.ini", "--frames", "3", "--wav", "slow.wav"], tmp)
    assert r.returncode == 0, r.stderr
    with wave.open(os.path.join(tmp, "slow.wav")) as w:
        assert w.getnframes() == 3 * 735, w.getnframes()
    # One frame at full speed is an odd number of samples: the data chunk is padded.
    r = run(["--bin", "count.bin,1000", "--frames", "1", "--wav", "odd.wav"], tmp)
    assert r.returncode == 0, r.stderr
    with open(os.path.join(tmp, "odd.wav"), "rb") as f:
        data = f.read()
    assert struct.unpack("<I", data[40:44])[0] == 367 and len(data) == 44 + 368, len(data)
    assert struct.unpack("<I", data[4:8])[0] == len(data) - 8


@case
def quiet_still_shows_the_machine_s_error_messages(tmp):
    write(tmp, "bad.cmc", b"watch r:200\n")
    r = run(["bad.cmc", "--frames", "1", "--quiet"], tmp)
    assert r.returncode == 0 and r.stdout == "", (r.returncode, r.stdout)
    assert "[Error] Reg file must be 0 to 127" in r.stderr, r.stderr


@case
def touch_requests_the_pio_interrupt(tmp):
    # P3C bit 7 enables the touch request; IE1 bit 2 enables PIO; the handler counts.
    code = (mov_reg_imm(0x23, 0x80) + mov_port_imm(0x11, 0x04) + EI + LOOP_HERE)
    write(tmp, "touch.bin", image(code, vectors={13: 0x1040}, extra={0x1040: inc_reg(0x81) + IRET}))
    r = run(["--bin", "touch.bin,1000", "--frames", "6", "--touch", "3,2@1-2", "--save-state", "t.zxs"], tmp)
    assert r.returncode == 0, r.stderr
    assert open(os.path.join(tmp, "t.zxs"), "rb").read()[STATE_INTERNAL_RAM + 0x81] == 2  # down and up


FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")


@case
def the_benchmark_program_draws_and_plays(tmp):
    cmc = os.path.join(FIXTURES, "bench.cmc")
    r = run([cmc, "--frames", "20", "--pcx", "bench.pcx", "--wav", "bench.wav", "--bench"], tmp)
    assert r.returncode == 0, r.stderr
    pcx = Image.open(os.path.join(tmp, "bench.pcx")).convert("L")
    assert pcx.size == (200, 160)
    assert len(set(pcx.getdata())) == 4, "all four shades are drawn"
    with wave.open(os.path.join(tmp, "bench.wav")) as w:
        samples = w.readframes(w.getnframes())
    assert len(set(samples[367 * 2:])) > 8, "the tone and noise are heard"


@case
def bench_reports_speed(tmp):
    write(tmp, "count.bin", LCDC_COUNTER)
    r = run(["--bin", "count.bin,1000", "--frames", "30", "--bench"], tmp)
    assert r.returncode == 0, r.stderr
    assert "frames/s" in r.stdout and "instructions/s" in r.stdout and "real time" in r.stdout, r.stdout


# ---- The profile and the code/data log ----

CDL_SIZE = 0x200000 + 0x1000 + 0x2000 + 0x20000 + 0x4000


@case
def the_profile_table_csv_and_folded_stacks_add_up(tmp):
    cmc = os.path.join(FIXTURES, "bench.cmc")
    r = run([cmc, "--frames", "3", "--profile", "p.txt", "--profile-folded", "p.folded"], tmp)
    assert r.returncode == 0, r.stderr
    table = open(os.path.join(tmp, "p.txt")).read().splitlines()
    assert table[0].startswith("Profile of ") and "cycles" in table[0], table[0]
    total = int(table[0].split()[2])
    # Three frames of 83,316 cycles, and the last instruction's overshoot at most.
    assert 3 * 83316 <= total < 3 * 83316 + 32, total
    exclusive = sum(int(line.split()[-6]) for line in table[2:])
    assert exclusive == total, (exclusive, total)
    # The benchmark's loop calls 1200h once a pass; its LCDC handler halts for the DMA.
    rows = {line.split()[0]: line.split() for line in table[2:]}
    assert "1200h" in rows and int(rows["1200h"][3]) > 2000, rows.get("1200h")
    assert "[INT LCDC]" in " ".join(table), table
    folded = open(os.path.join(tmp, "p.folded")).read().splitlines()
    stacks = {}
    for line in folded:
        path, cycles = line.rsplit(" ", 1)
        stacks[path] = stacks.get(path, 0) + int(cycles)
    assert sum(stacks.values()) == total, (sum(stacks.values()), total)
    assert stacks["[top];1200h@001200h"] == int(rows["1200h"][4]), stacks
    r = run([cmc, "--frames", "1", "--profile", "p.csv"], tmp)
    csv = open(os.path.join(tmp, "p.csv")).read().splitlines()
    assert csv[0] == "function,address,physical,calls,exclusive,inclusive,min,max", csv[0]
    assert any(line.startswith("1200h,1200h,001200h,") for line in csv), csv


@case
def the_code_data_log_has_its_regions_and_logs_of_runs_add_up(tmp):
    cmc = os.path.join(FIXTURES, "bench.cmc")
    r = run([cmc, "--frames", "2", "--cdl", "one.cdl"], tmp)
    assert r.returncode == 0, r.stderr
    log = open(os.path.join(tmp, "one.cdl"), "rb").read()
    assert len(log) == CDL_SIZE, len(log)
    assert log[0x1020] == 1, "the first instruction's opcode"
    assert log[0x1200] == 1 and log[0x1201] == 2, "INCW RR0C: opcode and operand"
    assert log[0x0000] & 4, "the loop reads ROM from 2000h, bank 0 of MMU1: physical 0"
    assert log[0x8000] & 16, "the blitter reads the picture in bank 2"
    assert log[0x200000 + 0x1000 + 0] & 8, "the loop writes external RAM E000h"
    assert log[0x223000] & 8, "the blitter writes video memory"
    assert not any(log[0x100000:0x100100]), "nothing touches the middle of the ROM space"
    # A run that merges it keeps its flags.
    r = run(["--frames", "0", "--cdl-in", "one.cdl", "--cdl", "two.cdl"], tmp)
    assert r.returncode == 0, r.stderr
    assert open(os.path.join(tmp, "two.cdl"), "rb").read() == log
    write(tmp, "bad.cdl", b"short")
    r = run(["--frames", "1", "--cdl-in", "bad.cdl"], tmp)
    assert r.returncode == 2 and "bad.cdl" in r.stderr, (r.returncode, r.stderr)
    r = run([cmc, "--frames", "1", "--cdl", "/dev/full"], tmp)
    assert r.returncode == 2 and "/dev/full" in r.stderr, (r.returncode, r.stderr)


def main():
    return run_cases(RESULTS)


if __name__ == "__main__":
    sys.exit(main())
