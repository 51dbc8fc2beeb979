"""Small console programs for the end-to-end tests, written as bytes: a tiny assembler
for the instruction forms they use, the image layout of a program at physical 1000h,
and the programs that the wine tests of zentrix.exe share with zentrix-headless."""
import os
import struct

# ---- A tiny assembler for the instruction forms these programs use ----
def mov_reg_imm(reg, value):       # MOV R, #n
    return bytes([0x58, value & 0xFF, reg])


def mov_port_imm(reg, value):      # MOV IE0..P3, #n
    return bytes([0xC8 | (reg - 0x10), value & 0xFF])


def mov_reg_reg(dst, src):         # MOV R(dst), R(src)
    return bytes([0x48, src, dst])


def inc_reg(reg):                  # INC R
    return bytes([0x08, reg])


EI, HALT, IRET, NOP = b"\xfd", b"\xf1", b"\xf9", b"\xff"
LOOP_HERE = b"\xd8\xfe"           # BR T, back to itself
CODE = 0x1020                      # pc after a reset
IE0, IR0, P0, P1, P2, P3 = 0x10, 0x12, 0x14, 0x15, 0x16, 0x17
LCV, DMC, DMX1, DMY1, DMDX, DMDY, DMX2, DMY2, DMPL, DMBR, DMVP = (
    0x32, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D)
SGC, SG0L, SG0TH, SG0TL, SG0W0 = 0x40, 0x42, 0x46, 0x47, 0x60


def image(code, vectors=None, extra=None):
    """Bytes for physical 1000h onwards: the vector table, then code at 1020h."""
    mem = bytearray(b"\xff" * 0x100)
    for source, handler in (vectors or {}).items():
        mem[2 * source:2 * source + 2] = struct.pack(">H", handler)
    mem[CODE - 0x1000:CODE - 0x1000 + len(code)] = code
    for address, data in (extra or {}).items():
        end = address - 0x1000 + len(data)
        if end > len(mem):
            mem.extend(b"\xff" * (end - len(mem)))
        mem[address - 0x1000:end] = data
    return bytes(mem)


def write(tmp, name, data):
    path = os.path.join(tmp, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


INCW, INC_OP = 0x18, 0x08
LCC, LCH = 0x30, 0x31
SGDA = 0x4E


def incw_reg(pair):                # INCW RR(pair)
    return bytes([INCW, pair])


# A copy starts with HALT and the CPU sleeps until the completion interrupt (source 0)
# wakes it: programs that copy enable it first, with a handler that only returns.
DMA_DONE_ON = mov_port_imm(IE0, 0x80) + EI  # IE0 bit 7: DMA; bit 0: LCDC
DMA_DONE_VECTOR = {0: 0x1300}
DMA_DONE_HANDLER = {0x1300: IRET}


def dma_rom_to_vram(bank, columns, rows, page, source_line=0, dest_column=0):
    """The register writes and HALT of an opaque ROM -> VRAM copy of `columns` ROM lines
    (screen columns) of `rows` pixels each into video page `page`."""
    return (mov_reg_imm(DMX1, 0) + mov_reg_imm(DMY1, source_line) + mov_reg_imm(DMDX, rows - 1) +
            mov_reg_imm(DMDY, columns - 1) + mov_reg_imm(DMX2, 0) + mov_reg_imm(DMY2, dest_column) +
            mov_reg_imm(DMPL, 0xE4) + mov_reg_imm(DMBR, bank) + mov_reg_imm(DMVP, page << 1) +
            mov_reg_imm(DMC, 0x83) + HALT)


def rom_picture(shade):
    """A 16 KB ROM bank of 256 lines (screen columns) of 256 pixels: shade(column, row)."""
    rom = bytearray(0x4000)
    for column in range(256):
        for row in range(256):
            rom[column * 64 + row // 4] |= (shade(column, row) & 3) << (6 - 2 * (row % 4))
    return bytes(rom)


def picture_shade(column, row):
    """Irregular blocks of every shade: a picture shifted by one pixel shows."""
    return ((column // 3) ^ (row // 5) ^ (column * row // 97)) & 3


def other_shade(column, row):
    return (column // 7 + row // 9 + 1) & 3


# Geometry register values: (LCH, LCV) for each (columns, rows).
GEOMETRY = {(100, 160): (0x00, 0x00), (160, 160): (0x00, 0x10), (200, 160): (0x00, 0x20),
            (100, 200): (0x20, 0x00), (160, 200): (0x20, 0x10), (200, 200): (0x20, 0x20)}


def picture_program(columns, rows, page):
    """Sets the geometry (through a zero-width one, so the window is sized whatever it
    was), copies picture_shade from ROM bank 2 into `page` and other_shade from bank 3
    into the other page, shows `page` and waits. Returns (code image, bank 2, bank 3);
    the banks load at physical 8000h and C000h."""
    lch, lcv = GEOMETRY[(columns, rows)]
    code = (DMA_DONE_ON + mov_reg_imm(LCV, 0x30) + mov_reg_imm(LCH, lch) + mov_reg_imm(LCV, lcv) +
            dma_rom_to_vram(2, columns, rows, page) + dma_rom_to_vram(3, columns, rows, 1 - page) +
            mov_reg_imm(LCC, 0x40 if page else 0x00) + LOOP_HERE)
    return image(code, vectors=DMA_DONE_VECTOR, extra=DMA_DONE_HANDLER), rom_picture(picture_shade), \
        rom_picture(other_shade)


COUNTER = 0x80  # internal RAM 80h-81h: the frame counter, high byte first


def counter_shade(column, row):
    """ROM line n shows n in binary down the screen: bit b in rows 20b .. 20b + 19 (bit 0
    at the top), black for 1; a white gap of 4 rows under each bit."""
    bit, inside = divmod(row, 20)
    return 3 if bit < 8 and inside < 16 and (column >> bit) & 1 else 0


def frame_counter_program():
    """160 x 160. Every frame's LCDC interrupt counts the word at internal RAM 80h up
    and shows it: column 0 is ROM line (low byte), column 1 ROM line (high byte) of the
    counter picture in bank 2; the other columns hold picture_shade from bank 3.
    Banks at physical 8000h and C000h."""
    handler = (incw_reg(COUNTER) +
               mov_reg_reg(DMY1, COUNTER + 1) + mov_reg_imm(DMY2, 0) + HALT +
               mov_reg_reg(DMY1, COUNTER) + mov_reg_imm(DMY2, 1) + HALT + IRET)
    # After the picture the copy registers stay set for the handler's copies of one
    # line of 160 pixels from bank 2; it changes only the source and destination lines.
    setup = (DMA_DONE_ON + mov_reg_imm(LCV, 0x30) + mov_reg_imm(LCV, 0x10) +
             dma_rom_to_vram(3, 160, 160, 0) + mov_reg_imm(COUNTER, 0) + mov_reg_imm(COUNTER + 1, 0) +
             mov_reg_imm(DMDY, 0) + mov_reg_imm(DMBR, 2) + mov_port_imm(IE0, 0x81) + LOOP_HERE)
    code = image(setup, vectors={0: 0x1300, 7: 0x1200}, extra={0x1200: handler, 0x1300: IRET})
    return code, rom_picture(counter_shade), rom_picture(picture_shade)


def read_counter(column_shades):
    """The counter from the shades of columns 0 and 1 (lists of 160 shades each)."""
    low = sum(1 << b for b in range(8) if column_shades[0][20 * b + 8] == 3)
    high = sum(1 << b for b in range(8) if column_shades[1][20 * b + 8] == 3)
    return high << 8 | low


def sound_program():
    """A tone on channel 0 whose period falls by one every frame, noise, and the DAC
    counting up: a sample stream that differs from frame to frame."""
    waves = b"".join(mov_reg_imm(SG0W0 + k, (0x17 * k + 0x35) & 0xFF) for k in range(16))
    setup = (waves + mov_reg_imm(SG0L, 0x1F) + mov_reg_imm(SG0TH, 0x01) + mov_reg_imm(SG0TL, 0x80) +
             mov_reg_imm(0x4A, 0x0A) + mov_reg_imm(0x4C, 0x00) + mov_reg_imm(0x4D, 0x30) +
             mov_reg_imm(SGC, 0x8D) + mov_port_imm(IE0, 0x01) + EI + LOOP_HERE)
    handler = bytes([INC_OP, SG0TL]) + bytes([INC_OP, SGDA]) + IRET
    return image(setup, vectors={7: 0x1200}, extra={0x1200: handler})
