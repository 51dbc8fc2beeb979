/*
 * Checks how video RAM is turned into pixels for each host pixel format. Tests fill VIDEO_RAM, set
 * the LCD registers and pixel_format, and let convert_displayed_page draw into a Surface whose
 * bytes start as a sentinel; some call converter_table directly to choose column length and count
 * freely. expect_picture then compares every byte with a shade function, so a stray write shows up
 * as well as a wrong colour. pixel_format and shade_colours are shared globals, which the fixture
 * puts back after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/host.h"
#include "core/machine.h"
#include "core/registers.h"
#include "machine_fixture.h"
#include "video/lcd.h"
#include "video/screen.h"

namespace {

class ScreenTest : public MachineTest {
protected:
    void TearDown() override {
        pixel_format = PIXEL_FORMAT_NONE;
        reset_shade_colours();
    }
};

// A surface larger than any picture, with a pitch wider than its rows need, filled with
// a sentinel byte so that every byte the converter must not touch can be checked.
struct Surface {
    // 13 spare bytes are not a multiple of 2, 3 or 4, so a converter that steps by whole pixels or
    // by the picture's width instead of the pitch puts its rows in the wrong place.
    static constexpr int WIDTH = 200, HEIGHT = 200, SLACK = 13;
    static constexpr uint8_t SENTINEL = 0xA5;
    // Keep size, pitch and bytes in this order. Members are initialised in order of declaration,
    // and the length of bytes is worked out from pitch.
    int size;
    int32_t pitch;
    std::vector<uint8_t> bytes;
    explicit Surface(int pixel_size)
        : size(pixel_size), pitch(WIDTH * pixel_size + SLACK), bytes(pitch * HEIGHT, SENTINEL) {}
    // Puts the pixel together with the low byte first, so the bytes 33h 22h 11h give 112233h.
    uint32_t pixel(int x, int y) const {
        uint32_t v = 0;
        for (int k = 0; k < size; ++k) v |= uint32_t(bytes[y * pitch + x * size + k]) << (8 * k);
        return v;
    }
};

// The table is indexed by the format's number, so its order must follow the PIXEL_FORMAT
// constants: 565 is number 3 and takes 2 bytes.
int pixel_size(uint8_t format) {
    static const int sizes[PIXEL_FORMAT_COUNT] = {1, 1, 2, 2, 3, 4};
    return sizes[format];
}

// Every byte of the surface: the shade colour inside the picture, the sentinel elsewhere.
void expect_picture(const Surface& s, uint8_t format, int columns, int rows, unsigned (*shade)(unsigned, unsigned)) {
    const uint32_t* colours = shade_colours[format];
    for (int y = 0; y < Surface::HEIGHT; ++y) {
        for (int x = 0; x < Surface::WIDTH; ++x) {
            if (x < columns && y < rows) {
                // The mask keeps only as many bits as the pixel has: for 2 bytes the shift is 16
                // and the mask FFFFh, for 4 bytes the shift is 0 and nothing is cut off.
                ASSERT_EQ(s.pixel(x, y), colours[shade(x, y)] & (0xFFFFFFFFu >> (32 - 8 * s.size)))
                    << "format " << int(format) << " at " << x << "," << y;
            } else {
                for (int k = 0; k < s.size; ++k)
                    ASSERT_EQ(s.bytes[y * s.pitch + x * s.size + k], Surface::SENTINEL)
                        << "format " << int(format) << " outside the picture at " << x << "," << y;
            }
        }
        for (int k = Surface::WIDTH * s.size; k < s.pitch; ++k)
            ASSERT_EQ(s.bytes[y * s.pitch + k], Surface::SENTINEL) << "pitch slack of row " << y;
    }
}

TEST_F(ScreenTest, PixelFormatFromTheDesktopDescription) {
    struct Case {
        uint32_t flags, bits, green;
        uint8_t want;
    };
    // With 15 or 16 bits the green mask decides, not the bit count: 07E0h has six green bits and
    // gives 565, 03E0h has five and gives 555.
    const Case cases[] = {
        {PIXEL_FLAG_RGB, 8, 0, PIXEL_FORMAT_8},
        {PIXEL_FLAG_RGB, 16, 0x07E0, PIXEL_FORMAT_565},
        {PIXEL_FLAG_RGB, 16, 0x03E0, PIXEL_FORMAT_555},
        {PIXEL_FLAG_RGB, 15, 0x03E0, PIXEL_FORMAT_555},
        {PIXEL_FLAG_RGB, 15, 0x07E0, PIXEL_FORMAT_565},
        {PIXEL_FLAG_RGB, 24, 0xFF00, PIXEL_FORMAT_24},
        {PIXEL_FLAG_RGB, 32, 0xFF00, PIXEL_FORMAT_32},
        {PIXEL_FLAG_RGB, 12, 0, PIXEL_FORMAT_NONE},
        {PIXEL_FLAG_RGB | PIXEL_FLAG_PALETTE8, 8, 0, PIXEL_FORMAT_8},  // not exactly RGB: palette bit decides
        {PIXEL_FLAG_RGB | 0x01, 32, 0xFF00, PIXEL_FORMAT_NONE},
        {PIXEL_FLAG_PALETTE8, 8, 0, PIXEL_FORMAT_8},
        {0, 32, 0, PIXEL_FORMAT_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choose_pixel_format(c.flags, c.bits, c.green), c.want)
            << std::hex << c.flags << " " << std::dec << c.bits << " " << std::hex << c.green;
}

TEST_F(ScreenTest, DebugModeReportsTheChosenFormat) {
    set_pixel_format(PIXEL_FLAG_RGB, 32, 0xFF00);
    EXPECT_EQ(pixel_format, PIXEL_FORMAT_32);
    EXPECT_TRUE(fake.boxes.empty());
    // The first call ran with debug_mode off and showed no box, so the single box found below
    // comes from the second call. Its text gives the bit count and then the number of the chosen
    // format.
    debug_mode = true;
    set_pixel_format(PIXEL_FLAG_RGB, 16, 0x07E0);
    EXPECT_EQ(pixel_format, PIXEL_FORMAT_565);
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].text, "BPP : 16 : 3");
    EXPECT_EQ(fake.boxes[0].caption, "...");
    EXPECT_EQ(fake.boxes[0].style & BOX_EXCLAMATION, unsigned(BOX_EXCLAMATION));
}

TEST_F(ScreenTest, ShadesAreDrawnInTheColoursOfEachFormat) {
    VIDEO_RAM[0] = 0x1B;  // column 0, rows 0-3: shades 0, 1, 2, 3
    struct Case {
        uint8_t format;
        std::vector<uint32_t> want;
    };
    // 1Bh is 00 01 10 11 in binary and the top two bits are the first row, so each list reads as
    // the colours of shades 0 to 3, from white to black. For the 8-bit format the numbers are
    // palette indexes.
    const Case cases[] = {
        {PIXEL_FORMAT_8, {4, 3, 2, 1}},
        {PIXEL_FORMAT_555, {0xFFFF, 0x5EF7, 0x3DEF, 0x0000}},
        {PIXEL_FORMAT_565, {0xFFFF, 0xBDF7, 0x7BEF, 0x0000}},
        {PIXEL_FORMAT_24, {0xFFFFFF, 0xBFBFBF, 0x7F7F7F, 0x000000}},
        {PIXEL_FORMAT_32, {0x00FFFFFF, 0x00BFBFBF, 0x007F7F7F, 0x00000000}},
    };
    for (const Case& c : cases) {
        Surface s(pixel_size(c.format));
        pixel_format = c.format;
        convert_displayed_page(s.bytes.data(), s.pitch);
        EXPECT_EQ((std::vector<uint32_t>{s.pixel(0, 0), s.pixel(0, 1), s.pixel(0, 2), s.pixel(0, 3)}), c.want)
            << "format " << int(c.format);
    }
}

TEST_F(ScreenTest, EachConverterWritesOnlyThePictureIntoAWidePitch) {
    // A fixed seed gives the same picture on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (std::size_t i = 0; i < VIDEO_RAM_SIZE; ++i) VIDEO_RAM[i] = static_cast<uint8_t>(rng());
    // A 24-bit colour whose three bytes differ shows the byte order: low byte first.
    const uint32_t saved24 = shade_colours[PIXEL_FORMAT_24][1];
    shade_colours[PIXEL_FORMAT_24][1] = 0x00112233;
    struct Geometry {
        uint8_t lch, lcv, lcc;
        int columns, rows;
    } geometries[] = {{0x00, 0x00, 0x00, 100, 160}, {0x20, 0x10, 0x40, 160, 200}, {0x00, 0x20, 0x40, 200, 160}};
    for (const Geometry& g : geometries) {
        write_reg(LCH, g.lch);
        write_reg(LCV, g.lcv);
        write_reg(LCC, g.lcc);
        for (uint8_t format = PIXEL_FORMAT_8; format < PIXEL_FORMAT_COUNT; ++format) {
            Surface s(pixel_size(format));
            pixel_format = format;
            convert_displayed_page(s.bytes.data(), s.pitch);
            expect_picture(s, format, g.columns, g.rows, displayed_shade);
        }
    }
    Surface s(3);
    pixel_format = PIXEL_FORMAT_24;
    // The last geometry left LCC at 40h, which shows page 1, and that page starts at byte 8192.
    // 40h puts shade 1, the entry changed above, in the first pixel.
    VIDEO_RAM[8192] = 0x40;  // column 0, row 0 of page 1: shade 1
    convert_displayed_page(s.bytes.data(), s.pitch);
    EXPECT_EQ(std::vector<uint8_t>(s.bytes.begin(), s.bytes.begin() + 3), (std::vector<uint8_t>{0x33, 0x22, 0x11}));
    shade_colours[PIXEL_FORMAT_24][1] = saved24;
}

TEST_F(ScreenTest, TheEightBitTableIsReadAtEachConversion) {
    VIDEO_RAM[0] = 0x1B;
    pixel_format = PIXEL_FORMAT_8;
    // None of these match the default indexes 4, 3, 2, 1, so a converter that kept an earlier copy
    // of the table would fail.
    const uint32_t matched[4] = {250, 7, 8, 9};
    std::memcpy(shade_colours[PIXEL_FORMAT_8], matched, sizeof matched);
    Surface s(1);
    convert_displayed_page(s.bytes.data(), s.pitch);
    EXPECT_EQ((std::vector<uint32_t>{s.pixel(0, 0), s.pixel(0, 1), s.pixel(0, 2), s.pixel(0, 3)}),
              (std::vector<uint32_t>{250, 7, 8, 9}));
}

TEST_F(ScreenTest, NothingIsWrittenWithoutColumnsOrWithoutAFormat) {
    // FFh is shade 3 in every pixel, drawn as 0 in the 32-bit format, so any pixel written by
    // mistake differs from the sentinel.
    std::memset(VIDEO_RAM, 0xFF, VIDEO_RAM_SIZE);
    const auto none = [](unsigned, unsigned) { return 0u; };
    Surface s(4);
    pixel_format = PIXEL_FORMAT_NONE;
    convert_displayed_page(s.bytes.data(), s.pitch);
    // With 0 columns and 0 rows the whole surface must still hold the sentinel, and the shade
    // function is never called.
    expect_picture(s, PIXEL_FORMAT_32, 0, 0, none);
    // Both bits 5-4 set is a width setting that gives no columns, so nothing may be drawn even
    // with a valid format.
    write_reg(LCV, 0x30);
    pixel_format = PIXEL_FORMAT_32;
    convert_displayed_page(s.bytes.data(), s.pitch);
    expect_picture(s, PIXEL_FORMAT_32, 0, 0, none);
}

TEST_F(ScreenTest, PageOneAt200By200IsWhiteBeyondVideoRam) {
    std::memset(VIDEO_RAM, 0xFF, VIDEO_RAM_SIZE);
    write_reg(LCH, 0x20);
    write_reg(LCV, 0x20);
    write_reg(LCC, 0x40);
    Surface s(4);
    pixel_format = PIXEL_FORMAT_32;
    convert_displayed_page(s.bytes.data(), s.pitch);
    expect_picture(s, PIXEL_FORMAT_32, 200, 200, displayed_shade);
    // A column of 200 rows takes 50 bytes, so row 167 of column 163 is byte 163 * 50 + 41 = 8191
    // of page 1, the last byte of video RAM. Row 168 needs the byte after it and must come out
    // white.
    EXPECT_EQ(s.pixel(163, 167), 0u);
    EXPECT_EQ(s.pixel(163, 168), 0x00FFFFFFu);
}

TEST_F(ScreenTest, ConvertersTakeAnyColumnLengthAndCount) {
    // The table entries alone: 3 columns of 2 bytes (8 rows), straight through the source.
    const uint8_t source[6] = {0x1B, 0xE4, 0xFF, 0x00, 0x40, 0x01};
    Surface s(2);
    converter_table[PIXEL_FORMAT_565](source, 2, 3, s.bytes.data(), s.pitch);
    // Works out the expected shade without the converter: column 0, row 5 is in byte 1, E4h,
    // shifted right by 4, which gives shade 2. The bytes are repeated as a static array because a
    // lambda passed as a function pointer cannot capture source.
    const auto shade = [](unsigned x, unsigned y) -> unsigned {
        static const uint8_t src[6] = {0x1B, 0xE4, 0xFF, 0x00, 0x40, 0x01};
        return (src[x * 2 + y / 4] >> (6 - 2 * (y % 4))) & 3;
    };
    expect_picture(s, PIXEL_FORMAT_565, 3, 8, shade);
}

TEST_F(ScreenTest, ConvertersTakeBlocksOfFourColumnsAndTheColumnsLeftOver) {
    // 9 columns (two blocks of four columns and one left over) of every length around the
    // 16 bytes that the converters take at a time: shorter, exactly, one more, and a
    // length whose last 16 bytes overlap the 16 before them, in every format.
    static std::vector<uint8_t> src;
    // Static for the same reason: the shade lambda has to read the current data and length without
    // capturing them.
    static unsigned column_bytes;
    const auto shade = [](unsigned x, unsigned y) -> unsigned {
        return (src[x * column_bytes + y / 4] >> (6 - 2 * (y % 4))) & 3;
    };
    std::mt19937 rng(11);
    // Length 17 needs a last block that starts at byte 1, and length 45 one that starts at byte
    // 29, overlapping the block before it by 3 bytes. 45 bytes make 180 rows, which still fit the
    // 200 rows of the surface.
    for (unsigned length : {1u, 3u, 15u, 16u, 17u, 32u, 45u}) {
        column_bytes = length;
        src.resize(9 * length);
        for (uint8_t& b : src) b = static_cast<uint8_t>(rng());
        for (uint8_t format = PIXEL_FORMAT_8; format < PIXEL_FORMAT_COUNT; ++format) {
            SCOPED_TRACE(testing::Message() << length << " bytes a column, format " << int(format));
            // A new surface for each format, so pixels left by the one before cannot hide a
            // missing write.
            Surface s(pixel_size(format));
            converter_table[format](src.data(), length, 9, s.bytes.data(), s.pitch);
            expect_picture(s, format, 9, static_cast<int>(4 * length), shade);
        }
    }
}

}  // namespace
