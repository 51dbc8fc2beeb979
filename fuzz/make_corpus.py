#!/usr/bin/env python3
"""Writes the seed corpora fuzz/corpus/<target>/ and the dictionaries fuzz/dict/<target>.dict.

Every seed is made here from the file formats themselves: small HEX files with every
record type, binary images near the top of the physical space, state files of both
versions, configuration files with every key, symbol files with full and partial
columns, command scripts with blocks, calls and every command, machine states for the
CPU and blitter targets and command lines of zentrix-headless. Each seed is written
behind the header bytes its target reads first (see the target's source).

Run it again after a change of a format; then minimise a grown corpus with
  fuzz_<name> -merge=1 NEW_DIR fuzz/corpus/fuzz_<name>
and keep NEW_DIR.
"""
import os
import random
import shutil
import struct
import sys

ROOT = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(ROOT, "corpus")
DICTS = os.path.join(ROOT, "dict")

# Regression seeds (inputs of past findings) are kept in corpus/<target>/regress-*: they
# are not made here and survive a regeneration.
def reset_dir(path):
    os.makedirs(path, exist_ok=True)
    for name in os.listdir(path):
        if not name.startswith("regress-"):
            os.remove(os.path.join(path, name))


def write_seeds(target, seeds):
    path = os.path.join(CORPUS, target)
    reset_dir(path)
    for name, data in seeds:
        if isinstance(data, str):
            data = data.encode("latin-1")
        with open(os.path.join(path, name), "wb") as f:
            f.write(data)


def write_dict(target, words):
    os.makedirs(DICTS, exist_ok=True)
    with open(os.path.join(DICTS, target + ".dict"), "w") as f:
        f.write("# libFuzzer dictionary for %s (made by fuzz/make_corpus.py)\n" % target)
        for w in sorted(set(words)):
            escaped = "".join(c if 32 <= ord(c) < 127 and c not in '"\\' else "\\x%02X" % ord(c) for c in w)
            f.write('"%s"\n' % escaped)


def be32(v):
    return struct.pack(">I", v & 0xFFFFFFFF)


# ---- Intel HEX ----

def hex_record(kind, address, data, checksum=None):
    body = bytes([len(data), (address >> 8) & 0xFF, address & 0xFF, kind]) + bytes(data)
    if checksum is None:
        checksum = (-sum(body)) & 0xFF
    return ":" + (body + bytes([checksum])).hex().upper() + "\n"


def hex_seeds():
    end = hex_record(1, 0, b"")
    every_type = (hex_record(0, 0x0010, b"ABCD") + hex_record(2, 0, b"\x10\x00") + hex_record(3, 0, b"\x00\x00\x01\x00")
                  + hex_record(4, 0, b"\x00\x1F") + hex_record(5, 0, b"\x00\x00\x02\x00")
                  + hex_record(0, 0x0020, bytes(range(16))) + end)
    segments = (hex_record(0, 0xFFF0, bytes(range(16))) + hex_record(0, 0x0000, b"\x11\x22")
                + hex_record(0, 0x0001, b"\x33\x44\x55") + hex_record(0, 0x0000, b"\x66") + end)
    B = lambda text: text.encode("latin-1")
    return [
        ("every-type", be32(0) + B(every_type)),
        ("bad-checksum", be32(0x1000) + B(hex_record(0, 0x0100, b"\x01\x02\x03", checksum=0x00) + end)),
        ("lower-case", be32(0) + B(hex_record(0, 0x0200, b"\xAA\xBB").lower() + end)),
        ("segments", be32(0x1E0000) + B(segments)),
        ("wrap-top", be32(0x1FFFF8) + B(hex_record(0, 0xFFF8, bytes(range(32))) + end)),
        ("odd-digits", be32(0) + B(hex_record(0, 0x0300, b"\x01") + ":0100000001F\n" + end)),
        ("not-hex", be32(0) + B(hex_record(0, 0x0300, b"\x01") + ":01000000G1FE\n")),
        ("short-record", be32(0) + B(":0400100041\n")),
        ("comments-crlf", be32(0) + B("; not a record\r\n" + hex_record(0, 0x0400, b"\x10\x20").replace("\n", "\r\n")
                                      + "\r\n" + ":00000001FF\r\n" + hex_record(0, 0x0500, b"\x30"))),
        ("empty-records", be32(0) + B(":00000000\n" + ":0000000100\n" + hex_record(0, 0x0600, b"\x40"))),
        ("no-final-newline", be32(0) + B(hex_record(0, 0x0700, b"\x50\x60").rstrip("\n"))),
        ("long-line", be32(0) + B(":FF080000" + "5A" * 255 + "00" + "77" * 40 + "\n" + end)),
    ]


HEX_WORDS = [":", ":00000001FF", "00", "01", "02", "03", "04", "05", "FF", "\r\n", "\n", ";"]


# ---- Binary images (4-byte offset, high bit set: 200000h less the low 10 bits) ----

def binary_seeds():
    top = lambda back: be32(0x80000000 | back)
    return [
        ("at-zero", be32(0) + bytes(range(64))),
        ("fits-top-exactly", top(16) + bytes(range(16))),
        ("one-too-many", top(16) + bytes(range(17))),
        ("empty-at-top", be32(0x200000)),
        ("empty-past-top", be32(0x200001)),
        ("last-byte", be32(0x1FFFFF) + b"\x5A"),
        ("below-bram", be32(0x1FC000) + bytes([i & 0xFF for i in range(300)])),
        ("huge-offset", be32(0xFFFFFFF0) + b"\x01\x02"),
        ("short", b"\x00\x01"),
    ]


# ---- State files: one mode byte, then the file after its magic ----
# mode bits 0-1: 1 = V00 magic, 2 = V01 magic, else none; bit 2: BRAM on before the
# load; bit 3: zeros padded to the version's full size; bits 4-7: bram_bank before it.

REG = {"IE0": 0x10, "IE1": 0x11, "IR0": 0x12, "IR1": 0x13, "SYS": 0x19, "CKC": 0x1A, "SPH": 0x1C, "SPL": 0x1D,
       "PS0": 0x1E, "PS1": 0x1F, "MMU0": 0x24, "MMU1": 0x25, "MMU2": 0x26, "MMU3": 0x27, "MMU4": 0x28,
       "UARTT": 0x2B, "UARTC": 0x2E, "LCC": 0x30, "LCH": 0x31, "LCV": 0x32, "DMC": 0x34, "DMX1": 0x35,
       "DMY1": 0x36, "DMDX": 0x37, "DMDY": 0x38, "DMX2": 0x39, "DMY2": 0x3A, "DMPL": 0x3B, "DMBR": 0x3C,
       "DMVP": 0x3D, "SGC": 0x40, "SG0L": 0x42, "SG1L": 0x44, "SG0TH": 0x46, "SG0TL": 0x47, "SG1TH": 0x48,
       "SG1TL": 0x49, "SG2L": 0x4A, "SG2TH": 0x4C, "SG2TL": 0x4D, "SGDA": 0x4E, "TM0C": 0x50, "TM0D": 0x51,
       "TM1C": 0x52, "TM1D": 0x53, "CLKT": 0x54, "WDT": 0x5E, "WDTC": 0x5F}


def state_body(cycles, line, pc, regs, code=b"", code_at=0x100, eram=b"", bram_bank=None):
    """The state file after its magic, cut after the last byte that is not zero."""
    rf = bytearray(128)
    for name, v in regs.items():
        rf[REG[name] if isinstance(name, str) else name] = v
    iram = bytearray(1024)
    iram[code_at:code_at + len(code)] = code
    body = struct.pack("<HHH", cycles, line, pc) + bytes(rf) + bytes(iram) + eram.ljust(8192, b"\0")
    if bram_bank is not None:
        body += bytes([bram_bank])
    return body.rstrip(b"\0") or b"\0"


# A small program in internal RAM: NOPs (FFh) and a branch always (D8h) back to them.
LOOP = bytes([0xFF] * 6 + [0xD8, 0xF8])


def state_seeds():
    base = {"SPL": 0xF0, "LCH": 0x9F, "LCV": 0x64, "WDTC": 0x38}
    banked = dict(base, MMU1=0x05, MMU2=0xFE, MMU3=0xFF, MMU4=0x80)
    timers = dict(base, TM0C=0x83, TM0D=0x10, TM1C=0x81, TM1D=0x40, CLKT=0x85, IE0=0xFF, IE1=0xFF, PS1=0x01)
    sound = dict(base, SGC=0x07, SG0L=0x0F, SG1L=0x0A, SG0TH=0x01, SG0TL=0x20, SG1TH=0x00, SG1TL=0x80,
                 SG2L=0x0C, SG2TH=0x02, SG2TL=0x00, SGDA=0x40)
    sound.update({0x60 + i: (i * 17) & 0xFF for i in range(32)})
    dma = dict(base, DMC=0x80, DMX1=0x10, DMY1=0x08, DMDX=0x20, DMDY=0x10, DMX2=0x30, DMY2=0x18, DMPL=0xE4,
               DMBR=0x00, DMVP=0x01)
    stack16 = dict(base, SYS=0x40, SPH=0xFF, SPL=0xF0, PS0=0x28)
    return [
        ("v00-loop", bytes([0x09]) + state_body(0, 0, 0x0100, base, LOOP)),
        ("v00-banks", bytes([0x09]) + state_body(100, 5, 0x0100, banked, LOOP)),
        ("v00-timers", bytes([0x09]) + state_body(300, 261, 0x0100, timers, LOOP)),
        ("v00-sound", bytes([0x09]) + state_body(0, 0, 0x0100, sound, LOOP)),
        ("v00-dma", bytes([0x09]) + state_body(0, 0, 0x0100, dma, LOOP)),
        ("v00-stack16", bytes([0x09]) + state_body(0, 0, 0xE000, stack16, eram=LOOP)),
        ("v00-far-line", bytes([0x09]) + state_body(0xFFFF, 0xFFFF, 0xFFFF, base, LOOP)),
        ("v00-bram-on", bytes([0x0D | 0x30]) + state_body(0, 0, 0x0100, banked, LOOP)),
        ("v01-bank3", bytes([0x0A]) + state_body(0, 0, 0x0100, banked, LOOP, bram_bank=3)),
        ("v01-bank-high", bytes([0x0E | 0xF0]) + state_body(0, 0, 0x2000, banked, LOOP, bram_bank=0xFE)),
        ("v00-unpadded-short", bytes([0x01]) + state_body(0, 0, 0x0100, base, LOOP)),
        ("no-magic", bytes([0x00]) + b"Zentrix Save V02*" + bytes(40)),
    ]


# ---- Configuration files ----

WINDOWS = ["Main", "Disasm", "Reg", "Mem", "Watch", "Bp"]
ATTRIBUTES = ["Open", "Left", "Top", "Right", "Bottom", "Multi"]
SWITCHES = ["BRAM", "Sound", "Hex", "RFlabels", "MBOXwrrom", "MBOXnerom", "MBOXillegalinst", "ViewPC", "Symbols"]


def config_seeds():
    every = []
    for i, w in enumerate(WINDOWS):
        every.append("%sOpen=%s" % (w, "Yes" if i % 2 == 0 else "No"))
        for j, a in enumerate(ATTRIBUTES[1:5]):
            every.append("%s%s=%d" % (w, a, 100 * i + 10 * j))
    every.append("MainMulti=2")
    every += ["BRAM=On", "Speed=50", "Sound=Off", "F12PCX=Movie", "Hex=Off", "RFlabels=On", "MBOXwrrom=On",
              "MBOXnerom=On", "MBOXillegalinst=On", "ViewPC=Off", "MemType=VRAM", "NoOfSymbols=500", "Symbols=Off"]
    odd = ["  speed \t=  25  ", "SOUND=ON ", "sound=1", "; MainOpen=Yes", "DisasmMulti=3", "memtype=bram",
           "f12pcx=single", "NoOfSymbols=0", "Speed=5", "Speed=0", "Speed=36751", "Speed=65535", "MainLeft=-5",
           "MainTop=70000", "MainRight=12abc", "WatchOpen=maybe", "=On", "Hex", "Hex=", "Hex= ;x", "unknown=1",
           "BpBottom=+42", "MemMulti=9", "Hex=Off"]
    return [
        ("every-key", "\n".join(every) + "\n"),
        ("odd-lines", "\r\n".join(odd)),
        ("defaults", "MainOpen=Yes\nMainMulti=1\nDisasmOpen=No\nDisasmLeft=0\nViewPC=On\nMemType=Logical\n"
                     "NoOfSymbols=18000\nSymbols=On\n"),
        ("long-line", "Speed=" + "9" * 400 + "\nHex=Off"),
        # Counts beyond the table's limit; the fuzzer finds the large ones (a table of up to
        # 40 MB to clear) by itself, a seed would make it try them on every other input.
        ("symbol-counts", "NoOfSymbols=12\nNoOfSymbols=x\n"),
    ]


CONFIG_WORDS = ([w + a for w in WINDOWS for a in ATTRIBUTES] + SWITCHES
                + ["Speed", "F12PCX", "MemType", "NoOfSymbols", "=", "On", "Off", "Yes", "No", "Single", "Movie",
                   "Logical", "Physical", "VRAM", ";", "\r\n", " ", "\t", "-", "+"])


# ---- Symbol files: first byte the table size (below 128: 1 + byte), then the file ----

def sym_column(address, bank, name):
    return ("%04X:%03X %s" % (address, bank, name)).ljust(26)[:26]


def symbol_seeds():
    full = "".join(sym_column(0x1000 + 16 * i, i % 3, "Label%d" % i) for i in range(3))
    lines = [full, sym_column(0x1A2C, 3, "PlayerInit"), sym_column(0x0000, 0, "Start") + sym_column(0x2000, 0x7F, "Mid")]
    partial = [sym_column(0x1234, 1, "Short")[:20], sym_column(0x4321, 2, "NoColon").replace(":", " ", 1),
               sym_column(0x1FFF, 0xFFF, "TopBank") + "x" * 10, sym_column(0xFFFF, 0, "   Blanks   ") + "\r",
               sym_column(0x0010, 1, "SixteenCharsName!!")]
    small = "".join(sym_column(0x0100 * i, 0, "S%d" % i) + "\n" for i in range(6))
    return [
        ("full-columns", bytes([200]) + ("\n".join(lines) + "\n").encode()),
        ("partial-columns", bytes([200]) + ("\n".join(partial) + "\n").encode()),
        ("small-table-full", bytes([2]) + small.encode()),
        ("duplicates", bytes([255]) + (sym_column(0x1000, 0, "One") + sym_column(0x1000, 0, "Two") + "\n").encode()),
        ("bad-digits", bytes([200]) + ("ZZZZ:GGG Bad".ljust(26) + "\n").encode()),
    ]


SYMBOL_WORDS = [":", ":000 ", ":001 ", "0000", "1FFF", "FFFF", " " * 9, "\r\n", "\n"]


# ---- Command scripts ----

def script_seeds():
    every = """; every command
list
nlist
bram on
bram off
bram maybe
rd image.bin,1000
rd image.bin,p:1FE000
rd image.bin
rd image.hex
rd image.hex,100
rd fuzz.cmc,200
rd fuzz.cmc,p:1FFFF0
rd missing.zxs
rd missing.sym
bp 1234
bp p:1FC000
bp 2000 read
bp 2000 write 5A
bp p:10 read any
bp v:100 write 1FF
bp b:1FFF read
bp r:40 write 7
bp r:03 read
bp R:0F write
bp
watch 1234
watch p:1FFFFF
watch v:3FFF
watch v:4000
watch r:7F
watch r:80
watch b:1FFFF
"""
    blocks = """{init
bp 100
watch 200
}
{again
init
}
; calls
init
again
unknown
INIT
"""
    nested = "".join("{b%d\nb%d\n}\n" % (i, i + 1) for i in range(22)) + "b0\n"
    stray = "watch 10\n}\nwatch 20\n"
    self_call = "{loop\nloop\n}\nloop\n"
    tabs = "\t bp\t1000\t; comment\r\n{ spaced\r\n} \r\n;only comment\n\n  \nbram\tON\n"
    return [("every-command", every), ("blocks", blocks), ("nested-deep", nested), ("stray-close", stray),
            ("self-call", self_call), ("tabs-crlf", tabs), ("long-word", "bp " + "1" * 400 + "\nwatch " + "f" * 310)]


SCRIPT_WORDS = ["rd", "bp", "watch", "bram", "list", "nlist", "on", "off", "read", "write", "any", "{", "}",
                "p:", "v:", "r:", "b:", "P:", ".hex", ".zxs", ".sym", ".bin", ".cmc", ",", ";", "\n", "\r\n", " ",
                "\t", "fuzz.cmc", "fuzz.cmc,", "1FFFFF", "FF"]


# ---- Blitter: DMC .. DMVP, LCH, LCV, LCC, BRAM on, BRAM bank, MMU0-MMU4, memory ----

def dma_seeds():
    rng = random.Random(7)
    def header(dm, lch, lcv, lcc, bram, bank, mmu):
        return bytes(dm) + bytes([lch, lcv, lcc, bram, bank]) + bytes(mmu)
    mem = bytes(rng.randrange(256) for _ in range(256))
    return [
        ("copy-small", header([0x80, 0x00, 0x00, 0x10, 0x08, 0x20, 0x10, 0xE4, 0x00, 0x00], 0x9F, 0x64, 0, 0, 0,
                              [0, 1, 2, 3, 4]) + mem),
        ("full-screen", header([0x80, 0x00, 0x00, 0x9F, 0x64, 0x00, 0x00, 0x1B, 0x01, 0x01], 0x9F, 0x64, 0, 0, 0,
                               [0, 0, 0, 0, 0]) + mem),
        ("bram-banks", header([0x80, 0xF0, 0x60, 0xFF, 0xFF, 0x00, 0x00, 0xE4, 0x02, 0x03], 0xFF, 0xFF, 0xFF, 1, 0xFF,
                              [0xFE, 0xFF, 0xFE, 0xFF, 0x80]) + mem),
        ("odd-geometry", header([0xC7, 0x81, 0x7F, 0x01, 0xFF, 0xFE, 0x02, 0x00, 0x7F, 0x80], 0x00, 0x01, 0x03, 0, 3,
                                [0x10, 0x20, 0x30, 0x40, 0x50]) + mem[:16]),
    ]


# ---- CPU: see fuzz_cpu.cpp for the layout ----

def cpu_seeds():
    rng = random.Random(11)
    seeds = []
    for n, (flags, length) in enumerate([(0x00, 600), (0x3F, 900), (0x15, 1200), (0x2A, 1500), (0xC1, 800)]):
        body = bytes(rng.randrange(256) for _ in range(length))
        seeds.append(("random-%d" % n, bytes([flags]) + body))
    # A program of NOPs, a counted loop and a call, in a quiet machine.
    program = bytes([0xFF] * 4 + [0xD8, 0xFA])
    seeds.append(("nop-loop", bytes([0x00]) + bytes(64) + program))
    return seeds


# ---- zentrix-headless command lines: arguments separated by NUL bytes ----

def options_seeds():
    lines = [
        ["--bin", "image.bin,1FE000", "--hex", "main.hex", "--hex", "a.hex,0x100", "--state", "s.zxs"],
        ["--config", "zentrix.ini", "--frames", "120", "--until-pc", "0x1234", "--save-state", "out"],
        ["--pcx", "shot.pcx", "--scale", "4", "--dump-vram", "v.bin", "--trace", "t.txt", "--trace-options",
         "calls,dma,int,uart"],
        ["--wav", "s.wav", "--press", "up@0-10", "--press", "x@5-5", "--touch", "C,9@1-2", "--bench", "--quiet"],
        ["run.cmc", "START.CMC", "-h", "--help"],
        ["--frames", "999999999", "--scale", "0", "--until-pc", "10000"],
        ["--touch", "D,0@1-2"], ["--press", "q@1-2"], ["--trace-options", "all,"], ["--bin", "x"],
        ["--hex", ",100"], ["--frames"], ["--state", "--quiet"], ["plain.txt"], ["--press", "a@9-1"],
        ["--until-pc", "main+10", "--bin", "pic.rom,picture-2", "--hex", "x.hex,add", "--press", "a@5", "--verbose"],
        ["--until-pc", "1+2", "--until-pc", "x+FFFFFFFF", "--trace-options", "int"],
        ["--debug", "session.txt", "--json"], ["--debug", "-", "--frames", "3"], ["--debug", "game.cmc"],
        ["--json"], ["--debug", "--json", "--quiet"],
    ]
    return [("line-%02d" % i, "\0".join(args)) for i, args in enumerate(lines)]


OPTIONS_WORDS = ["--bin", "--hex", "--state", "--config", "--frames", "--until-pc", "--save-state", "--pcx",
                 "--scale", "--dump-vram", "--trace", "--trace-options", "--wav", "--press", "--touch", "--bench",
                 "--quiet", "--verbose", "--help", "-h", ".cmc", ".CMC", "0x", ",", "@", "-", "+", "main", "\x00",
                 "all", "calls", "dma", "int",
                 "uart", "up", "down", "left", "right", "f1", "f2", "f3", "f4", "a", "s", "z", "x", "--debug",
                 "--json"]


# ---- Console sessions: a mode byte (bit 0: JSON), then command lines ----

def console_seeds():
    runs = """step
s 3
next
n 2
continue
c 1
finish
until bump
until p:1035h
info position
"""
    breakpoints = """break loop
b bump if r1 == 3 && [counter] > 1
watch write r:1 3
watch read counter if r0 >= 2
watch access p:1000h 7
continue
info breakpoints
disable 1
enable 1
delete 2
delete
break 10000h
watch poke 1
"""
    looking = """print 1 + 2 * 3 == 7 && !(4 < 3) || ~0
p w[rr2] + [p:bump] - [v:3FFFh] * [b:10h] / (r0 | 1) % 3 << 2 >> 1 ^ 5
print 'A' | 20h
regs
set r0 7
set rr2 1234h
set pc loop
set PS1 0FFh
set MMU2 3
x counter 16
x p:1FFFFFh 2
x r:UARTS
write 0E000h 1 2 3
write v:0 255
disasm
disasm loop 5
"""
    buttons = """press a,up
release up
release
touch 12,9
untouch
reset
help
help s
quit
"""
    errors = ("frobnicate\nprint (1 +\nprint [r0 - 1]\nx (1 2\nbreak \"loop\nset rr3 1\n" +
              "print " + "(" * 70 + "1" + ")" * 70 + "\n" + "print " + "9" * 5000 + "\n\x01\x7f\xff\n")
    return [("runs", "\x01" + runs), ("breakpoints", "\x01" + breakpoints), ("looking", "\x00" + looking),
            ("buttons", "\x01" + buttons), ("errors", "\x00" + errors), ("empty", "\x01\n\n# note\n  \n")]


CONSOLE_WORDS = ["step", "next", "continue", "finish", "until", "break", "watch", "delete", "disable", "enable",
                 "info", "breakpoints", "position", "print", "regs", "set", "x", "write", "disasm", "press",
                 "release", "touch", "untouch", "load", "symbols", "save-state", "load-state", "pcx", "trace", "off",
                 "reset", "quit", "help", "read", "write", "access", "if", "loop", "bump", "counter", "r0", "r15",
                 "rr2", "pc", "PS1", "SPL", "UARTS", "MMU2", "p:", "v:", "r:", "b:", "w[", "[", "]", "(", ")", "==",
                 "!=", "<=", ">=", "<<", ">>", "&&", "||", "!", "~", "0FFh", "0x10", "0b1", "'A'", "\n", ",", "#"]


# ---- Movies (.zxm) ----

def le(v, n):
    return (v & ((1 << (8 * n)) - 1)).to_bytes(n, "little")


def movie(flags=0, snapshot=b"", inputs=(), frames=(), start=0, end=1000, version=1):
    """A movie's bytes with a zero checksum (mode bit 0 of the target puts the right one)."""
    out = b"ZXMOVIE\x1a" + le(version, 2) + le(flags, 2) + le(0x1234, 8) + le(start, 8) + le(0, 8) + le(end, 8)
    out += bytes(28) + le(len(snapshot), 4) + snapshot + le(len(inputs), 4)
    for steps, site, kind in inputs:
        out += le(steps, 8) + bytes([site, kind, 0, 1, 0x41]) + b"\xff" * 4 + b"\xff" * 30 + bytes(3)
    out += le(len(frames), 4) + b"".join(bytes(28) for _ in frames)
    return out + bytes(8)


def movie_seeds():
    seeds = [
        ("empty", movie()),
        ("inputs", movie(inputs=[(10, 0, 0), (20, 1, 0), (30, 2, 1), (40, 0, 2)])),
        ("frames", movie(frames=range(5))),
        ("snapshot", movie(flags=1, snapshot=b"NSXZ" + bytes(64), frames=range(2))),
        ("disordered", movie(inputs=[(30, 0, 0), (20, 0, 0)])),
        ("version", movie(version=2)),
        ("backwards", movie(start=50, end=10)),
    ]
    out = []
    for name, data in seeds:
        out.append(("fixed-" + name, b"\x01" + data))
        out.append(("run-" + name, b"\x03" + data))
    out.append(("raw-empty", b"\x00" + movie()))
    return out


MOVIE_WORDS = ["ZXMOVIE\x1a", "NSXZ", "\x01\x00", "\x00\x00\x00\x00"]


def main():
    state = state_seeds()
    write_seeds("fuzz_movie", movie_seeds())
    write_dict("fuzz_movie", MOVIE_WORDS)
    write_seeds("fuzz_hex", hex_seeds())
    write_seeds("fuzz_binary", binary_seeds())
    write_seeds("fuzz_state", state)
    write_seeds("fuzz_state_run", state)
    write_seeds("fuzz_config", config_seeds())
    write_seeds("fuzz_symbols", symbol_seeds())
    write_seeds("fuzz_script", script_seeds())
    write_seeds("fuzz_dma", dma_seeds())
    write_seeds("fuzz_cpu", cpu_seeds())
    write_seeds("fuzz_options", options_seeds())
    write_seeds("fuzz_console", console_seeds())
    write_dict("fuzz_hex", HEX_WORDS)
    write_dict("fuzz_config", CONFIG_WORDS)
    write_dict("fuzz_symbols", SYMBOL_WORDS)
    write_dict("fuzz_script", SCRIPT_WORDS)
    write_dict("fuzz_options", OPTIONS_WORDS)
    write_dict("fuzz_console", CONSOLE_WORDS)
    return 0


if __name__ == "__main__":
    sys.exit(main())
