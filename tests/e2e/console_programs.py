"""Small console programs for the end-to-end tests, written here as bytes, and a reader
of the PCX pictures the emulator writes.

A program image starts at physical 1000h (the vector table, 2 bytes a source), with code
at 1020h, where pc starts after a reset. Load it with a command file line
"rd NAME.bin,1000".
"""
import struct

CODE = 0x1020
# Register-file addresses.
IE0, IE1, IR0, IR1, P0, P1, P2, P3 = 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17
P3C = 0x23
UARTT, UARTR, UARTS, UARTC = 0x2B, 0x2C, 0x2D, 0x2E
LCC, LCH, LCV = 0x30, 0x31, 0x32
DMC, DMX1, DMY1, DMDX, DMDY, DMX2, DMY2, DMPL, DMBR, DMVP = range(0x34, 0x3E)
TM0C, TM0D = 0x50, 0x51
# Interrupt sources (vector 1000h + 2n).
SOURCE_DMA, SOURCE_UART, SOURCE_LCDC, SOURCE_PIO = 0, 4, 7, 13

EI, HALT, IRET, NOP = b"\xfd", b"\xf1", b"\xf9", b"\xff"
LOOP_HERE = b"\xd8\xfe"             # BR T, back to itself


def mov_imm(reg, value):            # MOV R, #n (registers through write_reg)
    return bytes([0x58, value & 0xFF, reg])


def mov_port_imm(reg, value):       # MOV IE0..P3, #n
    return bytes([0xC8 | (reg - 0x10), value & 0xFF])


def mov(dst, src):                  # MOV R(dst), R(src) (register reads through read_reg)
    return bytes([0x48, src, dst])


def inc(reg):                       # INC R
    return bytes([0x08, reg])


def movw_rr4(value):                # MOVW rr4, #nnnn
    return bytes([0x7C, value >> 8, value & 0xFF])


STORE_R0_RR4 = b"\x39\x44"          # MOV (rr4)+, r0


def bbc(reg, bit, displacement):    # BBC R, #b, rel8 (from the end of the instruction)
    return bytes([0x80 | bit, reg, displacement & 0xFF])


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


def show_external_ram(count):
    """HALT copies the first `count` bytes of external RAM (E000h) into screen column 0,
    four rows a byte, top pixel = bits 7-6 (EXT RAM -> VRAM, opaque, shades as they are)."""
    return (mov_imm(DMX1, 0) + mov_imm(DMY1, 0) + mov_imm(DMDX, 4 * count - 1) + mov_imm(DMDY, 0) +
            mov_imm(DMX2, 0) + mov_imm(DMY2, 0) + mov_imm(DMPL, 0xE4) + mov_imm(DMVP, 0) +
            mov_imm(DMC, 0x85))


# ---- The input program ----
# Every frame (LCDC interrupt) it reads the ports with three scan selections and shows
# what it read in screen column 0, one byte per four rows:
#   0 P0, 1 P1, 2 P2 with the buttons of word 13 selected;
#   3 P0 with word 14 selected (F4, X);
#   4 P0, 5 P1, 6 P2 with the 13 touch columns selected;
#   7 the number of touch interrupts (PIO) so far (internal RAM 80h).
INPUT_BYTES = 8
PIO_COUNTER = 0x80


def input_program():
    setup = (mov_imm(LCV, 0x10) +                # 160 x 160
             show_external_ram(INPUT_BYTES) +
             mov_imm(P3C, 0x80) +               # the touch interrupt on
             mov_port_imm(IE1, 0x04) +          # PIO
             mov_port_imm(IE0, 0x81) +          # DMA and LCDC
             EI + LOOP_HERE)
    read = lambda port: mov(0x00, port) + STORE_R0_RR4
    lcdc = (movw_rr4(0xE000) +
            mov_port_imm(P1, 0xFF) + mov_port_imm(P2, 0x7F) + mov_port_imm(P3, 0x10) +
            read(P0) + read(P1) + read(P2) +
            mov_port_imm(P2, 0xFF) + mov_port_imm(P3, 0x00) + read(P0) +
            mov_port_imm(P1, 0x03) + mov_port_imm(P2, 0x80) + mov_port_imm(P3, 0x10) +
            read(P0) + read(P1) + read(P2) + read(PIO_COUNTER) +
            HALT + IRET)
    return image(setup, vectors={SOURCE_LCDC: 0x1100, SOURCE_PIO: 0x1200, SOURCE_DMA: 0x1210},
                 extra={0x1100: lcdc, 0x1200: inc(PIO_COUNTER) + IRET, 0x1210: IRET})


# ---- The serial program ----
# The UART at 9600 baud (TM0D = 15), 8 data bits, even parity not tested, one stop bit,
# receive and transmit on (UARTC = 1Ch). Every frame it sends its frame counter (internal
# RAM 81h) through UARTT; every byte received (UART interrupt with UARTS bit 0) is stored
# from external RAM E000h on, and byte 0 of internal RAM 82h counts them. The screen shows
# the count and the first SERIAL_SHOWN bytes received: column 0, byte 0 = count.
SERIAL_SHOWN = 15
SEND_COUNTER, RECEIVED_COUNT = 0x81, 0x82


def serial_program():
    setup = (mov_imm(LCV, 0x10) +
             mov_imm(TM0D, 15) + mov_imm(UARTC, 0x1C) +
             movw_rr4(0xE001) +
             mov_port_imm(IE0, 0x89) +          # DMA, UART and LCDC
             EI + LOOP_HERE)
    # The count goes to E000h: r0 <- count, stored through rr6 = E000h (MOVW rr6, #E000h;
    # MOV (rr6)+, r0), so rr4 stays the receive pointer.
    lcdc = (inc(SEND_COUNTER) + mov(UARTT, SEND_COUNTER) +
            mov(0x00, RECEIVED_COUNT) +
            bytes([0x7E, 0xE0, 0x00]) + b"\x39\x46" +   # MOVW rr6, #E000h; MOV (rr6)+, r0
            show_external_ram(1 + SERIAL_SHOWN) + HALT + IRET)
    # UART: only a byte that arrived (UARTS bit 0) is taken; the poll also requests the
    # interrupt whenever the output queue is empty.
    take = mov(0x00, UARTR) + STORE_R0_RR4 + inc(RECEIVED_COUNT)
    uart = bbc(UARTS, 0, len(take)) + take + IRET
    return image(setup, vectors={SOURCE_LCDC: 0x1100, SOURCE_UART: 0x1200, SOURCE_DMA: 0x1280},
                 extra={0x1100: lcdc, 0x1200: uart, 0x1280: IRET})


# ---- PCX pictures ----
def read_pcx(path):
    """(width, height, rows of palette indices) of an 8-bit run-length encoded PCX file."""
    data = open(path, "rb").read()
    if len(data) < 128 + 769 or data[0] != 0x0A:
        raise ValueError("not a PCX file: %s" % path)
    width = struct.unpack_from("<H", data, 8)[0] + 1
    height = struct.unpack_from("<H", data, 10)[0] + 1
    line = struct.unpack_from("<H", data, 66)[0]
    pixels, i, end = bytearray(), 128, len(data) - 769
    while len(pixels) < line * height and i < end:
        b = data[i]
        i += 1
        if b >= 0xC0:
            pixels.extend(bytes([data[i]]) * (b & 0x3F))
            i += 1
        else:
            pixels.append(b)
    rows = [bytes(pixels[y * line:y * line + width]) for y in range(height)]
    return width, height, rows


def column_bytes(path, count, column=0, scale=1):
    """The bytes a program showed in a screen column (four rows a byte) of a PCX picture;
    palette index 4 - shade."""
    _, _, rows = read_pcx(path)
    out = []
    for k in range(count):
        value = 0
        for r in range(4):
            shade = 4 - rows[(4 * k + r) * scale][column * scale]
            value = (value << 2) | (shade & 3)
        out.append(value)
    return out


# ---- The display and sound programs of the wine picture, pace and sound tests ----
SGC, SG0L, SG0TH, SG0TL, SG2L, SG2TH, SG2TL, SGDA, SG0W0 = 0x40, 0x42, 0x46, 0x47, 0x4A, 0x4C, 0x4D, 0x4E, 0x60


def incw(pair):                     # INCW RR(pair)
    return bytes([0x18, pair])


# A copy starts with HALT and the CPU sleeps until the completion interrupt (source 0)
# wakes it: programs that copy enable it first, with a handler that only returns.
DMA_DONE_ON = mov_port_imm(IE0, 0x80) + EI  # IE0 bit 7: DMA; bit 0: LCDC
DMA_DONE_VECTOR = {0: 0x1300}
DMA_DONE_HANDLER = {0x1300: IRET}


def dma_rom_to_vram(bank, columns, rows, page, source_line=0, dest_column=0):
    """The register writes and HALT of an opaque ROM -> VRAM copy of `columns` ROM lines
    (screen columns) of `rows` pixels each into video page `page`."""
    return (mov_imm(DMX1, 0) + mov_imm(DMY1, source_line) + mov_imm(DMDX, rows - 1) +
            mov_imm(DMDY, columns - 1) + mov_imm(DMX2, 0) + mov_imm(DMY2, dest_column) +
            mov_imm(DMPL, 0xE4) + mov_imm(DMBR, bank) + mov_imm(DMVP, page << 1) +
            mov_imm(DMC, 0x83) + HALT)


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
    code = (DMA_DONE_ON + mov_imm(LCV, 0x30) + mov_imm(LCH, lch) + mov_imm(LCV, lcv) +
            dma_rom_to_vram(2, columns, rows, page) + dma_rom_to_vram(3, columns, rows, 1 - page) +
            mov_imm(LCC, 0x40 if page else 0x00) + LOOP_HERE)
    return image(code, vectors=DMA_DONE_VECTOR, extra=DMA_DONE_HANDLER), rom_picture(picture_shade), \
        rom_picture(other_shade)


def reset_geometry_program():
    """Copies picture_shade from ROM bank 2 into page 0 in the geometry of a reset (100 x
    160), which it never writes: no LCH or LCV write sizes the window. Returns (code
    image, bank 2); the bank loads at physical 8000h."""
    code = DMA_DONE_ON + dma_rom_to_vram(2, 100, 160, 0) + mov_imm(LCC, 0x00) + LOOP_HERE
    return image(code, vectors=DMA_DONE_VECTOR, extra=DMA_DONE_HANDLER), rom_picture(picture_shade)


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
    handler = (incw(COUNTER) +
               mov(DMY1, COUNTER + 1) + mov_imm(DMY2, 0) + HALT +
               mov(DMY1, COUNTER) + mov_imm(DMY2, 1) + HALT + IRET)
    # After the picture the copy registers stay set for the handler's copies of one
    # line of 160 pixels from bank 2; it changes only the source and destination lines.
    setup = (DMA_DONE_ON + mov_imm(LCV, 0x30) + mov_imm(LCV, 0x10) +
             dma_rom_to_vram(3, 160, 160, 0) + mov_imm(COUNTER, 0) + mov_imm(COUNTER + 1, 0) +
             mov_imm(DMDY, 0) + mov_imm(DMBR, 2) + mov_port_imm(IE0, 0x81) + LOOP_HERE)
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
    waves = b"".join(mov_imm(SG0W0 + k, (0x17 * k + 0x35) & 0xFF) for k in range(16))
    setup = (waves + mov_imm(SG0L, 0x1F) + mov_imm(SG0TH, 0x01) + mov_imm(SG0TL, 0x80) +
             mov_imm(SG2L, 0x0A) + mov_imm(SG2TH, 0x00) + mov_imm(SG2TL, 0x30) +
             mov_imm(SGC, 0x8D) + mov_port_imm(IE0, 0x01) + EI + LOOP_HERE)
    handler = inc(SG0TL) + inc(SGDA) + IRET
    return image(setup, vectors={7: 0x1200}, extra={0x1200: handler})
