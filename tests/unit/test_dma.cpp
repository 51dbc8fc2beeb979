/*
 * Checks the DMA blitter by filling video RAM, external RAM, ROM or BRAM with known bytes,
 * programming the DMA registers from a Transfer, running dma_transfer and comparing the memories
 * with separately worked out pixels or bytes. Plane, get_px and set_px do the pixel addressing for
 * these expectations, independently of the blitter. geometry has to run before vram builds a
 * Plane, because the line stride is taken from lcd_height at that moment. The last test runs
 * random transfers through both dma_transfer and a slow model built on the same helpers, starting
 * each from identical memory.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "core/machine.h"
#include "core/registers.h"
#include "debugger/format.h"
#include "debugger/trace.h"
#include "machine_fixture.h"
#include "video/dma.h"
#include "video/lcd.h"

namespace {

// The values are the transfer kind as it stands in DMC bits 1 and 2, so dmc can shift them
// straight into place.
enum Kind : uint8_t { VRAM_VRAM = 0, ROM_VRAM = 1, EXT_VRAM = 2, VRAM_EXT = 3 };
constexpr uint8_t OPAQUE = 0x01, MIRROR_X = 0x08, MIRROR_Y = 0x10, START = 0x80;

// A pixel image as the blitter sees a memory: line Y at region offset origin + Y * stride,
// pixel X at bit 6 - 2 * (X mod 4) of byte X / 4 (floor) of that line.
struct Plane {
    uint8_t* base;
    // Counts the whole memory, not one page or bank, so a coordinate that leaves its page reaches
    // the neighbouring one and only leaving the memory is out of range.
    long size;
    long origin;
    // Bytes per line, four pixels to a byte: 40 for a 160-pixel picture line, 50 for 200 pixels,
    // 64 for the 256-pixel lines of ROM and external RAM.
    long stride;
};

// The line length comes from lcd_height, not lcd_width: X runs along H and Y along W throughout
// these tests. A Plane made before a change of geometry keeps the old stride.
Plane vram(int page) { return {VIDEO_RAM, (long)VIDEO_RAM_SIZE, page * 8192L, lcd_height / 4}; }
Plane ext_ram() { return {EXTERNAL_RAM, (long)EXTERNAL_RAM_SIZE, 0, 64}; }
// A bank of 16384 bytes holds 256 lines of 64 bytes, so an 8-bit line number stays within its
// bank.
Plane rom(int bank) { return {EXTERNAL_ROM, (long)EXTERNAL_ROM_SIZE, bank * 16384L, 64}; }

// Integer division truncates towards zero, which would put pixels -3 to -1 into byte 0. This
// rounds down instead: -1 gives -(4 / 4) = -1, -4 gives -(7 / 4) = -1 and -5 gives -2.
long floor_div4(long x) { return x >= 0 ? x / 4 : -((3 - x) / 4); }

int get_px(const Plane& p, long x, long y) {
    const long at = p.origin + y * p.stride + floor_div4(x);
    // Reads outside the memory give shade 0; the offset is signed, so positions before the start
    // are caught as well.
    if (at < 0 || at >= p.size) return 0;
    // The mask also works for negative X: -1 & 3 is 3, the rightmost pixel of the byte before, in
    // step with floor_div4.
    return (p.base[at] >> (6 - 2 * (x & 3))) & 3;
}

void set_px(const Plane& p, long x, long y, int shade) {
    const long at = p.origin + y * p.stride + floor_div4(x);
    // Writes outside the memory are dropped, which is how the model loses lines beyond the end of
    // external RAM.
    if (at < 0 || at >= p.size) return;
    const int shift = 6 - 2 * (x & 3);
    // Clears the two bits of the pixel before setting them, leaving its three neighbours alone.
    // The shade must be 0 to 3, or it would spill into the next pixel.
    p.base[at] = static_cast<uint8_t>((p.base[at] & ~(3 << shift)) | (shade << shift));
}

// The tests initialise this by position, so the field order must stay as it is. dx and dy hold the
// size minus one: 0x0F means 16 pixels.
struct Transfer {
    uint8_t dmc, x1, y1, dx, dy, x2, y2, pl, br, vp;
};

// Goes through write_reg rather than reg_file because writing DMPL also has to refresh
// dma_palette. It is separate from run so that tests can set up registers without starting a
// transfer.
void program(const Transfer& t) {
    write_reg(DMC, t.dmc);
    write_reg(DMX1, t.x1);
    write_reg(DMY1, t.y1);
    write_reg(DMDX, t.dx);
    write_reg(DMDY, t.dy);
    write_reg(DMX2, t.x2);
    write_reg(DMY2, t.y2);
    write_reg(DMPL, t.pl);
    write_reg(DMBR, t.br);
    write_reg(DMVP, t.vp);
}

void run(const Transfer& t) {
    program(t);
    dma_transfer();
}

// For example, ROM_VRAM with OPAQUE gives 0x80 | 0x02 | 0x01 = 0x83.
uint8_t dmc(Kind kind, uint8_t flags = OPAQUE) { return static_cast<uint8_t>(START | kind << 1 | flags); }

// The geometry through the LCD registers: rows 160 / 200, columns 100 / 160 / 200 / 0.
void geometry(int columns, int rows) {
    // A row count other than 200 selects 160.
    write_reg(LCH, rows == 200 ? 0x20 : 0x00);
    // 100 columns is the fallback. Zero columns is a setting of its own, used to check that a
    // picture without columns refuses transfers.
    const uint8_t lcv = columns == 160 ? 0x10 : columns == 200 ? 0x20 : columns == 0 ? 0x30 : 0x00;
    write_reg(LCV, lcv);
}

// Fills a region with bytes from a fixed pseudo-random sequence.
void scramble(uint8_t* region, std::size_t size, uint32_t seed) {
    // The same seed yields the same bytes, so a test can restore a memory by scrambling it again.
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < size; ++i) region[i] = static_cast<uint8_t>(rng());
}

class DmaTest : public MachineTest {};

TEST_F(DmaTest, UnpackTablesSplitEachByteIntoFourPixels) {
    for (int v : {0x00, 0x1B, 0xE4, 0xC3, 0xFF}) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(unpack_table[v][i], (v >> (6 - 2 * i)) & 3) << v;
            // Both tables hold the same pixels in opposite order: 1Bh unpacks to 0, 1, 2, 3 and,
            // reversed, to 3, 2, 1, 0.
            EXPECT_EQ(unpack_reversed_table[v][3 - i], unpack_table[v][i]) << v;
        }
    }
}

TEST_F(DmaTest, PaletteRegisterSplitsIntoFourFields) {
    // Entry 0 sits in the two lowest bits. E4h is 11 10 01 00, so shade n maps to n; 1Bh is 00 01
    // 10 11, so shade n maps to 3 - n.
    write_reg(DMPL, 0xE4);
    EXPECT_EQ((std::vector<int>{dma_palette[0], dma_palette[1], dma_palette[2], dma_palette[3]}),
              (std::vector<int>{0, 1, 2, 3}));
    write_reg(DMPL, 0x1B);
    EXPECT_EQ((std::vector<int>{dma_palette[0], dma_palette[1], dma_palette[2], dma_palette[3]}),
              (std::vector<int>{3, 2, 1, 0}));
}

// ---- Each kind, the shade map and transparency ----

TEST_F(DmaTest, RomToVramCopiesTheRectangleAndNothingElse) {
    geometry(160, 160);
    scramble(EXTERNAL_ROM + 5 * 16384, 16384, 1);
    std::memset(VIDEO_RAM, 0x55, VIDEO_RAM_SIZE);  // every pixel shade 1
    run({dmc(ROM_VRAM), 0x00, 0x10, 0x0F, 0x07, 0x08, 0x20, 0xE4, 0x05, 0x00});
    const Plane dst = vram(0), src = rom(5);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x) {
            const bool inside = x >= 8 && x < 24 && y >= 0x20 && y < 0x28;
            // Maps the destination back to its source: (8, 32) comes from (0, 16).
            const int want = inside ? get_px(src, x - 8, y - 0x20 + 0x10) : 1;
            ASSERT_EQ(get_px(dst, x, y), want) << x << "," << y;
        }
    for (std::size_t i = 8192; i < VIDEO_RAM_SIZE; ++i) ASSERT_EQ(VIDEO_RAM[i], 0x55) << "page 1 untouched";
}

TEST_F(DmaTest, EachKindReadsAndWritesItsMemories) {
    // Has to precede the case table, whose vram entries fix their stride of 40 bytes when they are
    // built.
    geometry(200, 160);
    struct Case {
        const char* name;
        Kind kind;
        // Bit 0 selects the source page and bit 1 the destination page.
        uint8_t vp;
        Plane src, dst;
    };
    const Case cases[] = {
        {"VRAM page 1 -> page 0", VRAM_VRAM, 0x01, vram(1), vram(0)},
        {"VRAM page 0 -> page 1", VRAM_VRAM, 0x02, vram(0), vram(1)},
        {"ROM bank 3 -> page 1", ROM_VRAM, 0x02, rom(3), vram(1)},
        {"EXT RAM -> page 0", EXT_VRAM, 0x00, ext_ram(), vram(0)},
        {"page 1 -> EXT RAM", VRAM_EXT, 0x01, vram(1), ext_ram()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each memory gets its own seed, so reading from the wrong one shows up as different
        // pixels, and each case starts from fresh contents.
        scramble(VIDEO_RAM, VIDEO_RAM_SIZE, 2);
        scramble(EXTERNAL_RAM, EXTERNAL_RAM_SIZE, 3);
        scramble(EXTERNAL_ROM + 3 * 16384, 16384, 4);
        // Collected before the transfer, so the expectation cannot be affected by what the blitter
        // writes. 3 - shade is the map that DMPL 1Bh applies.
        std::vector<int> want;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x) want.push_back(3 - get_px(c.src, 7 + x, 11 + y));
        // 13 pixels by 5 lines. X = 7 is the last pixel of its byte and X = 21 the second of its
        // byte, so source and destination are aligned differently.
        run({dmc(c.kind), 7, 11, 12, 4, 21, 30, 0x1B, 3, c.vp});
        std::vector<int> got;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x) got.push_back(get_px(c.dst, 21 + x, 30 + y));
        EXPECT_EQ(got, want);
    }
}

TEST_F(DmaTest, ShadeMapAndTransparency) {
    geometry(100, 160);
    // Source line 0 of EXT RAM: shades 0, 1, 2, 3; destination pixels all shade 2.
    EXTERNAL_RAM[0] = 0x1B;
    struct Case {
        uint8_t flags, pl;
        std::vector<int> want;
    };
    const Case cases[] = {
        {OPAQUE, 0xE4, {0, 1, 2, 3}},  // identity
        {OPAQUE, 0x1B, {3, 2, 1, 0}},  // inverted
        {OPAQUE, 0xFF, {3, 3, 3, 3}},  // opaque writes the mapped shade 0 too
        {0x00, 0xFF, {2, 3, 3, 3}},    // transparent: unmapped shade 0 is not copied
        {0x00, 0x1B, {2, 2, 1, 0}},    // ... even though it maps to 3; mapped 0 from shade 3 is copied
    };
    for (const Case& c : cases) {
        // AAh is shade 2 in all four pixels, so a pixel skipped by transparency shows up as 2.
        std::memset(VIDEO_RAM, 0xAA, VIDEO_RAM_SIZE);
        run({dmc(EXT_VRAM, c.flags), 0, 0, 3, 0, 0, 0, c.pl, 0, 0});
        std::vector<int> got;
        for (int x = 0; x < 4; ++x) got.push_back(get_px(vram(0), x, 0));
        EXPECT_EQ(got, c.want) << "flags " << int(c.flags) << " DMPL " << int(c.pl);
        // The four pixels fill byte 0 exactly; byte 1 shows that the transfer stops there.
        EXPECT_EQ(VIDEO_RAM[1], 0xAA);
    }
}

// ---- Partial bytes, clipping, mirrors ----

TEST_F(DmaTest, PartialFirstAndLastBytesKeepTheirOtherPixels) {
    geometry(100, 160);
    std::memset(EXTERNAL_RAM, 0xFF, EXTERNAL_RAM_SIZE);  // source all black
    struct Case {
        uint8_t x2, dx;
        std::vector<uint8_t> bytes;  // destination bytes 0-2 of line 0 afterwards
    };
    // In the second case six pixels start at X = 3: pixel 3 ends byte 0 (03h), pixels 4 to 7 fill
    // byte 1 (FFh) and pixel 8 begins byte 2 (C0h).
    const Case cases[] = {
        {1, 1, {0x3C, 0x00, 0x00}},   // X = 1, width 2: exactly pixels 1 and 2
        {3, 5, {0x03, 0xFF, 0xC0}},   // partial first byte, a whole byte, partial last byte
        {0, 3, {0xFF, 0x00, 0x00}},   // one whole byte
        {2, 5, {0x0F, 0xFF, 0x00}},   // ends on a byte boundary
        {4, 0, {0x00, 0xC0, 0x00}},   // a single pixel
    };
    for (const Case& c : cases) {
        std::memset(VIDEO_RAM, 0x00, VIDEO_RAM_SIZE);
        run({dmc(EXT_VRAM), 0, 0, c.dx, 0, c.x2, 0, 0xE4, 0, 0});
        EXPECT_EQ(std::vector<uint8_t>(VIDEO_RAM, VIDEO_RAM + 3), c.bytes) << "X2 " << int(c.x2);
        // At 160 pixels per line the second line begins at byte 40.
        EXPECT_EQ(VIDEO_RAM[40], 0x00) << "next line untouched";
    }
}

TEST_F(DmaTest, ClipsAtThePictureEdges) {
    geometry(100, 160);
    std::memset(EXTERNAL_RAM, 0xFF, EXTERNAL_RAM_SIZE);
    // DMX2 = H - 1 with width 8: one pixel per line; DMY2 = W - 2 with height 5: two lines.
    run({dmc(EXT_VRAM), 0, 0, 7, 4, 159, 98, 0xE4, 0, 0});
    int black = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) black += get_px(vram(0), x, y) == 3;
    // Counting over the whole picture also catches a missing clip on the right, where pixel 160 of
    // a line would land on pixel 0 of the next.
    EXPECT_EQ(black, 2);
    EXPECT_EQ(get_px(vram(0), 159, 98), 3);
    EXPECT_EQ(get_px(vram(0), 159, 99), 3);
    // The picture takes 100 lines of 40 bytes. A missing clip at the bottom would write from byte
    // 4000 on.
    for (std::size_t i = 100 * 40; i < VIDEO_RAM_SIZE; ++i) ASSERT_EQ(VIDEO_RAM[i], 0) << i;
}

TEST_F(DmaTest, VramToVramAtTheRightEdgeCopiesOnePixelPerLine) {
    geometry(160, 200);
    // 160 lines of 50 bytes are 8000 bytes, the whole picture on page 1.
    scramble(VIDEO_RAM + 8192, 8000, 5);
    std::memset(VIDEO_RAM, 0, 8192);
    // Eight pixels are asked for at X = 199, but only one fits before H = 200. DMVP bit 0 takes
    // the source from page 1, while bit 1 leaves the destination on page 0.
    run({dmc(VRAM_VRAM), 10, 0, 7, 159, 199, 0, 0xE4, 0, 0x01});
    for (int y = 0; y < 160; ++y) {
        EXPECT_EQ(get_px(vram(0), 199, y), get_px(vram(1), 10, y)) << y;
        for (int x = 0; x < 199; ++x) ASSERT_EQ(get_px(vram(0), x, y), 0);
    }
}

TEST_F(DmaTest, XMirrorReadsTheSourceLineBackwards) {
    geometry(100, 160);
    // EXT RAM line 2, pixels 0-7: shades 0 1 2 3 3 2 1 0 -> bytes 1Bh, E4h.
    EXTERNAL_RAM[2 * 64] = 0x1B;
    EXTERNAL_RAM[2 * 64 + 1] = 0xE4;
    // DMX1 is the first pixel read, here the right end of the span. The source runs down from 5 to
    // 0 while the destination still runs up from 0.
    run({dmc(EXT_VRAM, OPAQUE | MIRROR_X), 5, 2, 5, 0, 0, 0, 0xE4, 0, 0});
    std::vector<int> got;
    for (int x = 0; x < 6; ++x) got.push_back(get_px(vram(0), x, 0));
    EXPECT_EQ(got, (std::vector<int>{2, 3, 3, 2, 1, 0}));  // source pixels 5, 4, 3, 2, 1, 0
}

TEST_F(DmaTest, XMirrorPastTheLineStartReadsThePreviousLine) {
    geometry(100, 160);
    EXTERNAL_RAM[3 * 64 - 1] = 0x1B;  // last byte of line 2: pixels 252-255 = 0 1 2 3
    EXTERNAL_RAM[3 * 64] = 0xC0;      // line 3, pixel 0 = 3
    run({dmc(EXT_VRAM, OPAQUE | MIRROR_X), 0, 3, 2, 0, 0, 0, 0xE4, 0, 0});
    EXPECT_EQ(get_px(vram(0), 0, 0), 3);  // pixel 0 of line 3
    EXPECT_EQ(get_px(vram(0), 1, 0), 3);  // pixel 255 of line 2
    EXPECT_EQ(get_px(vram(0), 2, 0), 2);  // pixel 254 of line 2
}

TEST_F(DmaTest, YMirrorWrapsToTheLastSourceLine) {
    geometry(100, 160);
    struct Case {
        const char* name;
        Kind kind;
        Plane src;
        int last_line;
    };
    const Case cases[] = {
        {"VRAM", VRAM_VRAM, vram(1), 99},
        {"ROM", ROM_VRAM, rom(2), 255},
        {"EXT RAM", EXT_VRAM, ext_ram(), 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scramble(VIDEO_RAM + 8192, 8192, 6);
        scramble(EXTERNAL_ROM + 2 * 16384, 16384, 7);
        scramble(EXTERNAL_RAM, EXTERNAL_RAM_SIZE, 8);
        // Clears only the destination page, since page 1 is the source of the VRAM case.
        std::memset(VIDEO_RAM, 0, 8192);
        run({dmc(c.kind, OPAQUE | MIRROR_Y), 0, 0, 31, 2, 0, 0, 0xE4, 2, 0x01});
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(get_px(vram(0), x, 0), get_px(c.src, x, 0)) << x;
            ASSERT_EQ(get_px(vram(0), x, 1), get_px(c.src, x, c.last_line)) << x;
            ASSERT_EQ(get_px(vram(0), x, 2), get_px(c.src, x, c.last_line - 1)) << x;
        }
    }
}

TEST_F(DmaTest, ExternalRamSourceLinesWrapAt128) {
    geometry(100, 160);
    for (int line = 0; line < 128; ++line) EXTERNAL_RAM[line * 64] = static_cast<uint8_t>(line + 1);
    // DMY1 = 80h starts at line 0; DMY1 = 7Fh runs on into lines 0 and 1.
    run({dmc(EXT_VRAM), 0, 0x80, 3, 0, 0, 0, 0xE4, 0, 0});
    EXPECT_EQ(VIDEO_RAM[0], 0x01);
    run({dmc(EXT_VRAM), 0, 0x7F, 3, 2, 0, 10, 0xE4, 0, 0});
    EXPECT_EQ(VIDEO_RAM[10 * 40], 0x80);
    EXPECT_EQ(VIDEO_RAM[11 * 40], 0x01);
    EXPECT_EQ(VIDEO_RAM[12 * 40], 0x02);
}

TEST_F(DmaTest, VramToExternalRamClipsAt256AndDropsLinesPast127) {
    geometry(200, 200);
    std::memset(VIDEO_RAM, 0xFF, VIDEO_RAM_SIZE);
    // DMX2 = 250, width 16: six pixels per line; DMY2 = 7Eh, height 4: lines 126, 127, then
    // two lines beyond the end of external RAM, which are dropped.
    run({dmc(VRAM_EXT), 0, 0, 15, 3, 250, 0x7E, 0xE4, 0, 0});
    for (int line = 0; line < 128; ++line) {
        for (int b = 0; b < 64; ++b) {
            const uint8_t want = line < 126 ? 0x00 : b == 62 ? 0x0F : b == 63 ? 0xFF : 0x00;
            ASSERT_EQ(EXTERNAL_RAM[line * 64 + b], want) << line << "," << b;
        }
    }
}

TEST_F(DmaTest, DestinationLineOfExternalRamIsTakenModulo128) {
    geometry(100, 160);
    std::memset(VIDEO_RAM, 0xFF, VIDEO_RAM_SIZE);
    // 85h & 7Fh is 5. Only the starting line is reduced this way; lines that later run past 127
    // are dropped, as the test before this one shows.
    run({dmc(VRAM_EXT), 0, 0, 3, 0, 0, 0x85, 0xE4, 0, 0});
    EXPECT_EQ(EXTERNAL_RAM[5 * 64], 0xFF);
}

// ---- ROM sources through the BRAM windows ----

TEST_F(DmaTest, RomBanks126And127ShowBramWhileItIsEnabled) {
    geometry(100, 160);
    // The test writes neither BRAM nor ROM itself. The expected bytes depend on the contents it
    // starts with, BRAM bank n holding the value n.
    bram_bank = 5;
    struct Case {
        bool enabled;
        uint8_t bank;
        uint8_t want;  // the first source byte as copied
    };
    const Case cases[] = {
        {true, 127, 0x05},   // BRAM bank 5 is filled with 05h
        {true, 126, 0x78},   // BRAM_OTHER is filled with 78h
        {true, 0xFF, 0x05},  // DMBR bit 7 is ignored
        {false, 127, 0xFF},  // plain ROM
        {false, 126, 0xFF},
    };
    for (const Case& c : cases) {
        bram_enabled = c.enabled;
        std::memset(VIDEO_RAM, 0, VIDEO_RAM_SIZE);
        // DMPL E4h leaves shades unchanged and four pixels make one byte, so the destination byte
        // equals the source byte.
        run({dmc(ROM_VRAM), 0, 0, 3, 0, 0, 0, 0xE4, c.bank, 0});
        EXPECT_EQ(VIDEO_RAM[0], c.want) << "bank " << int(c.bank) << " enabled " << c.enabled;
    }
}

TEST_F(DmaTest, BramBankSourceReadsLinesPastTheBankFromTheNextBank) {
    geometry(100, 160);
    // A BRAM bank has 8192 bytes, or 128 lines of 64, while a ROM source addresses 256 lines; the
    // upper half therefore lies in the bank after the selected one.
    bram_enabled = true;
    bram_bank = 2;
    // Line 128 of a 256-line read from bank 2 lies in bank 3; from bank 15 it lies beyond
    // BRAM and reads as white.
    run({dmc(ROM_VRAM), 0, 128, 3, 0, 0, 0, 0xE4, 127, 0});
    EXPECT_EQ(VIDEO_RAM[0], 0x03);
    bram_bank = 15;
    run({dmc(ROM_VRAM), 0, 128, 3, 0, 0, 0, 0xE4, 127, 0});
    EXPECT_EQ(VIDEO_RAM[0], 0x00);
    // The last line of bank 15 is still inside BRAM, which shows that the zero above comes from
    // leaving BRAM and not from the bank.
    run({dmc(ROM_VRAM), 0, 127, 3, 0, 0, 0, 0xE4, 127, 0});
    EXPECT_EQ(VIDEO_RAM[0], 0x0F);
}

// ---- Refused transfers and the trace line ----

TEST_F(DmaTest, RefusedTransfersChangeNothing) {
    struct Case {
        const char* name;
        int columns, rows;
        Transfer t;
    };
    // Each case puts one start coordinate exactly on its limit, the smallest value refused. Start
    // coordinates are checked only on the video RAM sides of a transfer; a start inside that runs
    // over the edge is clipped instead.
    const Case cases[] = {
        {"kind 0, DMX1 >= H", 100, 160, {dmc(VRAM_VRAM), 160, 0, 3, 3, 0, 0, 0xE4, 0, 0}},
        {"kind 0, DMY1 >= W", 100, 160, {dmc(VRAM_VRAM), 0, 100, 3, 3, 0, 0, 0xE4, 0, 0}},
        {"kind 0, DMX2 >= H", 100, 160, {dmc(VRAM_VRAM), 0, 0, 3, 3, 160, 0, 0xE4, 0, 0}},
        {"kind 1, DMY2 >= W", 100, 160, {dmc(ROM_VRAM), 0, 0, 3, 3, 0, 100, 0xE4, 0, 0}},
        {"kind 2, DMX2 >= H", 100, 200, {dmc(EXT_VRAM), 0, 0, 3, 3, 200, 0, 0xE4, 0, 0}},
        {"kind 3, DMX1 >= H", 200, 160, {dmc(VRAM_EXT), 160, 0, 3, 3, 0, 0, 0xE4, 0, 0}},
        {"kind 3, DMY1 >= W", 160, 160, {dmc(VRAM_EXT), 0, 160, 3, 3, 0, 0, 0xE4, 0, 0}},
        {"no columns", 0, 160, {dmc(ROM_VRAM), 0, 0, 3, 3, 0, 0, 0xE4, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        geometry(c.columns, c.rows);
        scramble(VIDEO_RAM, VIDEO_RAM_SIZE, 9);
        scramble(EXTERNAL_RAM, EXTERNAL_RAM_SIZE, 10);
        // Both writable memories are compared in full, so a write to the wrong one is noticed too.
        const std::vector<uint8_t> vram_before(VIDEO_RAM, VIDEO_RAM + VIDEO_RAM_SIZE);
        const std::vector<uint8_t> ext_before(EXTERNAL_RAM, EXTERNAL_RAM + EXTERNAL_RAM_SIZE);
        run(c.t);
        EXPECT_TRUE(std::equal(vram_before.begin(), vram_before.end(), VIDEO_RAM));
        EXPECT_TRUE(std::equal(ext_before.begin(), ext_before.end(), EXTERNAL_RAM));
    }
}

TEST_F(DmaTest, SourceCoordinatesOfRomAndExtRamAreNotChecked) {
    geometry(100, 160);
    EXTERNAL_ROM[200 * 64] = 0x1B;  // ROM line 200 lies beyond the 100 columns
    // With video RAM as the source, DMY1 = 200 would be refused at 100 columns.
    run({dmc(ROM_VRAM), 0, 200, 3, 0, 0, 0, 0xE4, 0, 0});
    EXPECT_EQ(VIDEO_RAM[0], 0x1B);
}

TEST_F(DmaTest, TraceTextInBothNumberFormats) {
    struct Case {
        bool hex;
        Transfer t;
        const char* want;
    };
    // The three flag characters show X mirror, Y mirror and O or C for opaque or transparent.
    // Sizes are printed as register plus one in eight bits, so FFh appears as 00h.
    const Case cases[] = {
        {true, {dmc(ROM_VRAM), 0x00, 0x10, 0x0F, 0x07, 0x08, 0x20, 0xE4, 0x05, 0x00},
         "DMA: ROM->VRAM (..O) Src:00h,10h->Dst:08h,20h Size:10h,08h DMPL:E4h DMBR:05h DMVP:00h"},
        {true, {dmc(VRAM_VRAM, MIRROR_X | MIRROR_Y), 0xA0, 0x01, 0xFF, 0xFF, 0x02, 0x03, 0x1B, 0x80, 0x03},
         "DMA: VRAM->VRAM (XYC) Src:A0h,01h->Dst:02h,03h Size:00h,00h DMPL:1Bh DMBR:80h DMVP:03h"},
        {false, {dmc(EXT_VRAM, MIRROR_Y), 5, 200, 9, 0, 255, 7, 0xE4, 1, 2},
         "DMA: EXT RAM->VRAM (.YC) Src:005,200->Dst:255,007 Size:010,001 DMPL:228 DMBR:001 DMVP:002"},
        {false, {dmc(VRAM_EXT, MIRROR_X | OPAQUE), 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "DMA: VRAM->EXT RAM (X.O) Src:000,000->Dst:000,000 Size:001,001 DMPL:000 DMBR:000 DMVP:000"},
    };
    for (const Case& c : cases) {
        hex_display = c.hex;
        program(c.t);
        char line[128];
        EXPECT_STREQ(dma_trace_text(line, sizeof line), c.want);
    }
    // The trace file test further down expects hexadecimal text without setting this itself.
    hex_display = true;
}

TEST_F(DmaTest, TraceTextIsBoundedByTheBuffer) {
    program({dmc(ROM_VRAM), 0, 0, 0, 0, 0, 0, 0xE4, 0, 0});
    char line[16];
    std::memset(line, '#', sizeof line);
    // A size of 10 leaves room for nine characters and the terminator at index 9. Index 10 must
    // keep its marker.
    dma_trace_text(line, 10);
    EXPECT_STREQ(line, "DMA: ROM-");
    EXPECT_EQ(line[10], '#');
}

TEST_F(DmaTest, TraceFileGetsOneLinePerTransferWithTheDmaOptionRefusedOnesToo) {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/zentrix_dma_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string name = std::string(dir) + "/dma.log";
    ASSERT_TRUE(open_trace(name.c_str()));
    geometry(100, 160);
    // This transfer must leave no line in the file, so the text expected below starts with the
    // second transfer.
    trace_options = TRACE_ALL | TRACE_INT | TRACE_UART;  // everything but DMA
    run({dmc(ROM_VRAM), 0, 0, 3, 0, 0, 0, 0xE4, 0, 0});
    trace_options = TRACE_DMA;
    run({dmc(ROM_VRAM), 0x00, 0x10, 0x0F, 0x07, 0x08, 0x20, 0xE4, 0x05, 0x00});
    std::memset(VIDEO_RAM, 0, VIDEO_RAM_SIZE);
    run({dmc(VRAM_VRAM, 0), 0, 0, 3, 0, 200, 0, 0xE4, 0, 0x03});  // refused: DMX2 >= H
    // Closing comes before reading so that the complete text is in the file.
    close_trace();
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "DMA: ROM->VRAM (..O) Src:00h,10h->Dst:08h,20h Size:10h,08h DMPL:E4h DMBR:05h DMVP:00h\n"
              "DMA: VRAM->VRAM (..C) Src:00h,00h->Dst:C8h,00h Size:04h,01h DMPL:E4h DMBR:00h DMVP:03h\n");
    // rmdir removes only an empty directory, so the log has to go first.
    std::remove(name.c_str());
    rmdir(dir);
}

// ---- Against a per-pixel model of the blitter ----

// The blitter one pixel at a time, straight from its description.
void model_transfer() {
    // H bounds X and W bounds Y.
    const int H = lcd_height, W = lcd_width;
    const int c = reg_file[DMC], kind = (c >> 1) & 3;
    const int x1 = reg_file[DMX1], y1 = reg_file[DMY1], x2 = reg_file[DMX2], y2 = reg_file[DMY2];
    // The registers hold the size minus one, so 0 means one pixel and 255 means 256.
    int w = reg_file[DMDX] + 1, h = reg_file[DMDY] + 1;
    if ((kind == 0 || kind == 3) && (x1 >= H || y1 >= W)) return;
    if (kind != 3 && (x2 >= H || y2 >= W)) return;
    const int right = kind == 3 ? 256 : H, bottom = kind == 3 ? 256 : W;
    // The checks above keep x2 below the limit, so at least one pixel remains: x2 = 199 with H =
    // 200 cuts a width of 8 to 1.
    w = std::min(w, right - x2);
    h = std::min(h, bottom - y2);

    Plane src, dst;
    int wrap;
    const int bank = reg_file[DMBR] & 0x7F;
    if (kind == 1) {
        wrap = 256;
        // The Plane spans all of the memory, so lines past the selected BRAM bank read the
        // following one, and reads beyond the end give 0.
        if (bram_enabled && bank == 126) src = {BRAM_OTHER, (long)BRAM_OTHER_SIZE, 0, 64};
        else if (bram_enabled && bank == 127) src = {BRAM, (long)BRAM_SIZE, bram_bank * 8192L, 64};
        else src = rom(bank);
    } else if (kind == 2) {
        src = ext_ram();
        wrap = 128;
    } else {
        src = vram(reg_file[DMVP] & 1);
        wrap = W;
    }
    dst = kind == 3 ? ext_ram() : vram((reg_file[DMVP] >> 1) & 1);
    int sy = kind == 2 ? (y1 & 0x7F) : y1;
    const int dy0 = kind == 3 ? (y2 & 0x7F) : y2;
    for (int j = 0; j < h; ++j) {
        // The whole line is read before any of it is written. When source and destination overlap
        // within a line, the pixels read are thus the old ones; lines written earlier are seen by
        // later reads.
        std::vector<int> line;
        for (int i = 0; i < w; ++i) line.push_back(get_px(src, (c & MIRROR_X) ? x1 - i : x1 + i, sy));
        for (int i = 0; i < w; ++i) {
            // Transparency looks at the source shade before the palette. A shade 3 that maps to 0
            // is still written.
            if (!(c & OPAQUE) && line[i] == 0) continue;
            set_px(dst, x2 + i, dy0 + j, dma_palette[line[i]]);
        }
        if (c & MIRROR_Y) sy = sy == 0 ? wrap - 1 : sy - 1;
        else sy = (sy + 1) % wrap;
    }
}

TEST_F(DmaTest, RandomTransfersMatchThePixelModel) {
    // The fixed seed repeats the same transfers on each run, so a reported transfer number can be
    // reproduced.
    std::mt19937 rng(1234);
    const int columns[] = {100, 160, 200}, rows[] = {160, 200};
    std::vector<uint8_t> vram_model(VIDEO_RAM_SIZE), ext_model(EXTERNAL_RAM_SIZE);
    for (int n = 0; n < 3000; ++n) {
        geometry(columns[rng() % 3], rows[rng() % 2]);
        bram_enabled = rng() & 1;
        bram_bank = rng() & 15;
        scramble(VIDEO_RAM, VIDEO_RAM_SIZE, n);
        scramble(EXTERNAL_RAM, EXTERNAL_RAM_SIZE, n + 1);
        // Transfers write only to video RAM and external RAM, so ROM keeps its contents and needs
        // refilling only now and then.
        if (n % 50 == 0) scramble(EXTERNAL_ROM, EXTERNAL_ROM_SIZE, n + 2);
        auto small = [&](int limit) { return static_cast<uint8_t>(rng() % limit); };
        const uint8_t kind = rng() & 3;
        // 19h covers the opaque and both mirror bits, giving any combination of the three.
        const uint8_t flags = rng() & 0x19;
        const int edge = kind == 3 ? 256 : lcd_height;
        // Favours the banks where BRAM can show through: 126, 127 and the same two with bit 7 set
        // (FEh, FFh), with 125 as the ordinary neighbour.
        const uint8_t banks[] = {0, 3, 125, 126, 127, 0xFE, 0xFF, static_cast<uint8_t>(rng())};
        Transfer t{dmc(static_cast<Kind>(kind), flags), small(lcd_height), small(256), small(256), small(256),
                   small(edge), small(256), static_cast<uint8_t>(rng()), banks[rng() % 8],
                   static_cast<uint8_t>(rng())};
        // Half of the transfers take any byte for DMX1, which includes values past H that must be
        // refused for video RAM sources. The lines below mix in small sizes and often keep Y
        // inside the picture, so that enough transfers really copy.
        if (rng() & 1) t.x1 = static_cast<uint8_t>(rng());
        if (rng() & 1) t.dx = small(24);
        if (rng() & 1) t.dy = small(8);
        if (rng() & 3) t.y1 = small(lcd_width);
        if (rng() & 3) t.y2 = small(kind == 3 ? 256 : lcd_width);
        program(t);

        // The model works on the real memories and its result is then saved. Scrambling again with
        // the same seeds gives dma_transfer exactly the bytes the model started from; different
        // seeds here would make the comparison meaningless.
        model_transfer();
        vram_model.assign(VIDEO_RAM, VIDEO_RAM + VIDEO_RAM_SIZE);
        ext_model.assign(EXTERNAL_RAM, EXTERNAL_RAM + EXTERNAL_RAM_SIZE);
        scramble(VIDEO_RAM, VIDEO_RAM_SIZE, n);
        scramble(EXTERNAL_RAM, EXTERNAL_RAM_SIZE, n + 1);
        dma_transfer();
        ASSERT_TRUE(std::equal(vram_model.begin(), vram_model.end(), VIDEO_RAM))
            << "transfer " << n << ": kind " << int(kind) << " flags " << int(flags) << " src " << int(t.x1) << ","
            << int(t.y1) << " dst " << int(t.x2) << "," << int(t.y2) << " size " << int(t.dx) << "," << int(t.dy)
            << " geometry " << int(lcd_width) << "x" << int(lcd_height);
        ASSERT_TRUE(std::equal(ext_model.begin(), ext_model.end(), EXTERNAL_RAM)) << "transfer " << n;
    }
}

}  // namespace
