/*
 * Checks how register writes and video RAM become the displayed picture. LCH sets the rows, LCV
 * the columns, and LCC picks one of two pages 8192 bytes apart. Pixels are 2-bit shades stored
 * column by column, four rows to a byte, so where a pixel lies depends on the row count in force
 * when it is read. The tests change registers through write_reg, fill VIDEO_RAM directly and start
 * from the reset geometry.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/machine.h"
#include "core/registers.h"
#include "machine_fixture.h"
#include "video/lcd.h"

namespace {

class LcdTest : public MachineTest {};

TEST_F(LcdTest, ResetGivesOneHundredColumnsOf160RowsFromPageZero) {
    EXPECT_EQ(lcd_width, 100);
    EXPECT_EQ(lcd_height, 160);
    EXPECT_EQ(displayed_page_offset(), 0u);
}

TEST_F(LcdTest, GeometryWritesResizeTheWindowOnlyWhenTheirBitsChange) {
    struct Step {
        uint8_t reg, value;
        int width, height;
        bool resized;
    };
    // Order matters: each resized flag is relative to the geometry the step before it left. DFh
    // clears bit 5 and returns 200 rows to 160, so 1Fh after it changes nothing.
    const Step steps[] = {
        {LCH, 0x20, 100, 200, true},
        {LCH, 0x20, 100, 200, false},  // same value again
        {LCH, 0xDF, 100, 160, true},   // every other bit set, bit 5 clear
        {LCH, 0x1F, 100, 160, false},
        {LCV, 0x10, 160, 160, true},
        {LCV, 0xDF, 160, 160, false},  // bits 5-4 still 01
        {LCV, 0x20, 200, 160, true},
        {LCV, 0x30, 0, 160, true},     // no columns
        {LCV, 0x00, 100, 160, true},
    };
    for (const Step& s : steps) {
        fake_host_reset();
        write_reg(s.reg, s.value);
        EXPECT_EQ(lcd_width, s.width) << std::hex << int(s.reg) << "=" << int(s.value);
        EXPECT_EQ(lcd_height, s.height) << std::hex << int(s.reg) << "=" << int(s.value);
        EXPECT_EQ(fake.count("size_main_window"), s.resized ? 1 : 0) << std::hex << int(s.reg) << "=" << int(s.value);
        EXPECT_EQ(reg_file[s.reg], s.value) << "the register keeps every bit";
    }
}

TEST_F(LcdTest, LccBit6AloneSelectsThePage) {
    const struct {
        uint8_t lcc;
        uint32_t offset;
    } cases[] = {{0x40, 8192}, {0xBF, 0}, {0xFF, 8192}, {0x00, 0}};
    for (const auto& c : cases) {
        write_reg(LCC, c.lcc);
        EXPECT_EQ(displayed_page_offset(), c.offset) << int(c.lcc);
    }
}

TEST_F(LcdTest, ByteOneBhShowsTheFourShadesTopToBottom) {
    // 1Bh is 00 01 10 11 in binary, and the top row sits in the highest two bits.
    VIDEO_RAM[0] = 0x1B;
    for (unsigned y = 0; y < 4; ++y) EXPECT_EQ(displayed_shade(0, y), y);
    EXPECT_EQ(displayed_shade(0, 4), 0u);
    EXPECT_EQ(displayed_shade(1, 0), 0u);
}

TEST_F(LcdTest, ColumnStrideFollowsTheRowCount) {
    // Column 1 starts at byte 40 with 160 rows and at byte 50 with 200 rows.
    VIDEO_RAM[40] = 0xC0;
    VIDEO_RAM[50] = 0x80;
    EXPECT_EQ(displayed_shade(1, 0), 3u);
    write_reg(LCH, 0x20);
    EXPECT_EQ(displayed_shade(1, 0), 2u);
    EXPECT_EQ(displayed_shade(0, 160), 3u) << "row 160 is byte 40 of column 0";
    EXPECT_EQ(page_shade(VIDEO_RAM, 160, 1, 0), 3u);
    EXPECT_EQ(page_shade(VIDEO_RAM, 200, 1, 0), 2u);
}

TEST_F(LcdTest, ShadeOutsideThePictureIsWhite) {
    // With every byte FFh, a white result can only come from the bounds check; unchecked, row 160
    // would read byte 40.
    std::memset(VIDEO_RAM, 0xFF, VIDEO_RAM_SIZE);
    EXPECT_EQ(displayed_shade(99, 159), 3u);
    EXPECT_EQ(displayed_shade(100, 0), 0u);
    EXPECT_EQ(displayed_shade(0, 160), 0u);
}

TEST_F(LcdTest, PageOneAt200By200ShowsWhitePastTheEndOfVideoRam) {
    write_reg(LCH, 0x20);
    write_reg(LCV, 0x20);
    write_reg(LCC, 0x40);
    std::memset(VIDEO_RAM, 0xFF, VIDEO_RAM_SIZE);
    // 8192 bytes of page 1 exist: columns 0-162 whole, column 163 bytes 0-41 (rows 0-167).
    EXPECT_EQ(displayed_shade(163, 167), 3u);
    // 163 x 50 + 168 / 4 = 8192, the first byte past the page.
    EXPECT_EQ(displayed_shade(163, 168), 0u);
    EXPECT_EQ(displayed_shade(199, 199), 0u);
    const uint8_t* page = displayed_page_bytes();
    // The picture needs 200 x 50 = 10000 bytes, so the last 1808 must read as zero.
    for (uint32_t i = 0; i < 10000; ++i) ASSERT_EQ(page[i], i < 8192 ? 0xFF : 0x00) << i;
}

TEST_F(LcdTest, PagesThatFitAreReadInPlace) {
    EXPECT_EQ(displayed_page_bytes(), VIDEO_RAM);
    write_reg(LCC, 0x40);
    write_reg(LCV, 0x10);
    write_reg(LCH, 0x20);  // 160 x 200: 8000 bytes
    EXPECT_EQ(displayed_page_bytes(), VIDEO_RAM + 8192);
}

}  // namespace
