/*
 * Checks the PCX pictures written from video RAM in two ways: byte by byte against the expected
 * header, runs and palette, and pixel by pixel through a separate decoder. A test sets the screen
 * size with geometry, fills video RAM, writes a file into a temporary directory and passes it to
 * expect_picture, which recomputes each pixel from the same registers and video RAM. Those must
 * therefore stay unchanged between the write and the check.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/machine.h"
#include "core/registers.h"
#include "machine_fixture.h"
#include "video/lcd.h"
#include "video/pcx.h"
#include "video/screen.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A picture as an independent decoder (Pillow) reads it: size, palette indices row by
// row, and the RGB of palette entries 0-4.
struct Decoded {
    // Set as the last step of decode, so a failed or half-parsed result stays false and callers
    // must test it before using the other fields.
    bool ok = false;
    std::string format, mode;
    int width = 0, height = 0;
    std::vector<int> palette;  // 15 values: entries 0-4
    Bytes indices;
};

Decoded decode(const fs::path& p) {
    // The script prints three lines: format, mode and size, then 15 palette numbers, then the
    // pixels in hex. The parsing below depends on that order, and 2>&1 puts Python's own error
    // text into the failure message.
    const std::string command =
        "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
        "print(im.format, im.mode, im.size[0], im.size[1]); print(*im.getpalette()[:15]); "
        "print(im.tobytes().hex())\" '" + p.string() + "' 2>&1";
    Decoded d;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return d;
    std::string out;
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    if (pclose(pipe) != 0) {
        ADD_FAILURE() << "decoder failed: " << out.substr(0, 500);
        return d;
    }
    std::size_t line1 = out.find('\n'), line2 = out.find('\n', line1 + 1);
    // The 15 in each %15s leaves room for the terminating zero in these 16-byte arrays.
    char format[16] = {}, mode[16] = {};
    if (std::sscanf(out.c_str(), "%15s %15s %d %d", format, mode, &d.width, &d.height) != 4) return d;
    d.format = format;
    d.mode = mode;
    std::istringstream pal(out.substr(line1 + 1, line2 - line1 - 1));
    for (int v; pal >> v;) d.palette.push_back(v);
    const std::string hex = out.substr(line2 + 1);
    // Two hex digits make one pixel, so "04" becomes index 4. The loop ends at the newline that
    // print adds after the digits.
    for (std::size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2)
        d.indices.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    d.ok = true;
    return d;
}

// Sizes without a case of their own fall back to the zero setting: any row count but 200 acts as
// 160, and any column count but 160, 200 or 0 acts as 100.
void geometry(int columns, int rows) {
    write_reg(LCH, rows == 200 ? 0x20 : 0x00);
    write_reg(LCV, columns == 160 ? 0x10 : columns == 200 ? 0x20 : columns == 0 ? 0x30 : 0x00);
}

// A fixed seed gives the same bytes on each run, so a failing pixel can be reproduced. The 8192
// bytes cover the 8000 that a 200 x 160 or 160 x 200 picture needs at four pixels a byte.
void fill_random_page(uint32_t offset, uint32_t seed) {
    std::mt19937 rng(seed);
    for (uint32_t i = 0; i < 8192; ++i) VIDEO_RAM[offset + i] = static_cast<uint8_t>(rng());
}

// Shade of pixel (x, y) of the page at offset, straight from the column-by-column layout.
int shade_at(uint32_t offset, int x, int y) {
    // Each byte holds four pixels of one column, the topmost in bits 7-6. With 160 rows a column
    // takes 40 bytes, so pixel (3, 5) is in byte 3 * 40 + 1 = 121, shifted right by 4.
    return (VIDEO_RAM[offset + x * (lcd_height / 4) + y / 4] >> (6 - 2 * (y % 4))) & 3;
}

class PcxTest : public MachineTest {
protected:
    fs::path dir, old_cwd;
    void SetUp() override {
        MachineTest::SetUp();
        movie_running = false;
        movie_counter = snapshot_counter = 0;
        window_scale = 1;
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/zentrix_pcx_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        old_cwd = fs::current_path();
    }
    void TearDown() override {
        // Some tests move into the temporary directory, so the old one is restored before the
        // directory is deleted.
        fs::current_path(old_cwd);
        fs::remove_all(dir);
        window_scale = 1;
        movie_counter = snapshot_counter = 0;
    }
    std::string file(const char* name) const { return (dir / name).string(); }

    // The decoded picture must be scale x scale blocks of 4 - shade of the displayed page.
    void expect_picture(const fs::path& p, int scale) {
        // A fatal assertion here leaves only this helper, and the calling test carries on. In the
        // pixel loop it stops at the first mismatch instead of reporting thousands.
        const Decoded d = decode(p);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.format, "PCX");
        EXPECT_EQ(d.mode, "P");
        ASSERT_EQ(d.width, lcd_width * scale);
        ASSERT_EQ(d.height, lcd_height * scale);
        // Shades 0-3 map to entries 4-1, from white to black, so no pixel uses entry 0.
        EXPECT_EQ(d.palette, (std::vector<int>{0, 0, 0, 0, 0, 0, 128, 128, 128, 191, 191, 191, 255, 255, 255}));
        ASSERT_EQ(d.indices.size(), std::size_t(d.width) * d.height);
        const uint32_t page = displayed_page_offset();
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                ASSERT_EQ(d.indices[y * d.width + x], 4 - shade_at(page, x / scale, y / scale))
                    << "pixel " << x << "," << y << " at scale " << scale;
    }
};

// 200 = 3 * 63 + 11: three full runs coded FFh, then CBh, which is C0h + 11.
Bytes white_line_200() { return {0xFF, 0x04, 0xFF, 0x04, 0xFF, 0x04, 0xCB, 0x04}; }

TEST_F(PcxTest, HeaderRunsAndPaletteOfAWhite200By160Screen) {
    geometry(200, 160);
    ASSERT_TRUE(write_pcx(file("white.pcx").c_str(), 1, 200, 160));
    const Bytes f = read_file(dir / "white.pcx");

    Bytes want(128, 0);
    // Words are stored low byte first, and the picture's limits are its last column and row, 199
    // and 159, not its size.
    const uint8_t start[] = {0x0A, 5, 1, 8, 0, 0, 0, 0, 199, 0, 159, 0, 200, 0, 160, 0};
    std::copy(std::begin(start), std::end(start), want.begin());
    want[65] = 1;
    want[66] = 200;
    want[68] = 1;
    for (int line = 0; line < 160; ++line) {
        const Bytes runs = white_line_200();
        want.insert(want.end(), runs.begin(), runs.end());
    }
    want.push_back(0x0C);
    Bytes palette(768, 0);
    const uint8_t greys[5] = {0, 0, 128, 191, 255};
    for (int e = 1; e <= 4; ++e) std::fill_n(palette.begin() + 3 * e, 3, greys[e]);
    want.insert(want.end(), palette.begin(), palette.end());
    EXPECT_EQ(f, want);
    expect_picture(dir / "white.pcx", 1);
}

TEST_F(PcxTest, RunLengthEncoding) {
    struct Case {
        const char* name;
        Bytes line, want;
    };
    Bytes run64(64, 0x04), run126(126, 0x02), mixed{3, 4, 2};
    const Case cases[] = {
        {"lone 04h between different neighbours", {1, 4, 3}, {0x01, 0x04, 0x03}},
        {"pair", {4, 4, 1}, {0xC2, 0x04, 0x01}},
        {"run of 64 restarts after 63", run64, {0xFF, 0x04, 0x04}},
        {"two full runs", run126, {0xFF, 0x02, 0xFF, 0x02}},
        {"single byte of C0h or more", {0xC0, 0xFF, 0x05}, {0xC1, 0xC0, 0xC1, 0xFF, 0x05}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        // At worst every byte takes two, so twice the input is enough. The spare EEh bytes show
        // whether the encoder writes past the length it returns.
        Bytes out(2 * c.line.size() + 2, 0xEE);
        const unsigned n = pcx_encode_line(c.line.data(), static_cast<unsigned>(c.line.size()), out.data());
        EXPECT_EQ(Bytes(out.begin(), out.begin() + n), c.want) << c.name;
        EXPECT_EQ(out[n], 0xEE) << c.name;
    }
}

TEST_F(PcxTest, RunsNeverContinueIntoTheNextLine) {
    geometry(100, 160);  // all white: each line is 100 bytes of 04h
    ASSERT_TRUE(write_pcx(file("w.pcx").c_str(), 1, 100, 160));
    const Bytes f = read_file(dir / "w.pcx");
    // Each line takes two runs, 63 + 37 pixels, or four bytes. The last 769 bytes are the 0Ch
    // marker and 256 palette entries of three bytes.
    ASSERT_EQ(f.size(), 128 + 160 * 4 + 769u);
    for (int line = 0; line < 160; ++line)
        ASSERT_EQ(Bytes(f.begin() + 128 + 4 * line, f.begin() + 132 + 4 * line), (Bytes{0xFF, 0x04, 0xE5, 0x04}));
}

TEST_F(PcxTest, AnAllBlackScreenUsesOnlyPaletteEntryOne) {
    geometry(160, 160);
    // FFh is four pixels of shade 3, and 4 - 3 gives index 1.
    std::memset(VIDEO_RAM, 0xFF, VIDEO_RAM_SIZE);
    ASSERT_TRUE(write_pcx(file("black.pcx").c_str(), 1, 160, 160));
    const Decoded d = decode(dir / "black.pcx");
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.indices, Bytes(160 * 160, 1));
}

TEST_F(PcxTest, EveryScaleAndPageReadsBackPixelForPixel) {
    // Different seeds give the pages different contents, so a picture taken from the wrong page
    // fails.
    fill_random_page(0, 11);
    fill_random_page(8192, 12);
    struct Case {
        int columns, rows, scale;
        uint8_t lcc;
    };
    const Case cases[] = {
        {200, 160, 4, 0x00}, {100, 160, 1, 0x40}, {160, 200, 2, 0x40}, {200, 160, 3, 0x00}, {100, 200, 4, 0x40},
    };
    for (const Case& c : cases) {
        geometry(c.columns, c.rows);
        write_reg(LCC, c.lcc);
        ASSERT_TRUE(write_pcx(file("p.pcx").c_str(), c.scale, c.columns, c.rows));
        const Bytes f = read_file(dir / "p.pcx");
        const int X = c.columns * c.scale, Y = c.rows * c.scale;
        // The shift binds tighter than the OR, so this joins a low and a high byte. At 200 columns
        // and scale 4 the bytes 1Fh and 03h give 799.
        EXPECT_EQ(f[8] | f[9] << 8, X - 1);
        EXPECT_EQ(f[10] | f[11] << 8, Y - 1);
        EXPECT_EQ(f[66] | f[67] << 8, X);
        expect_picture(dir / "p.pcx", c.scale);
    }
}

TEST_F(PcxTest, InvalidRequestsWriteNoFile) {
    struct Case {
        const char* name;
        unsigned scale, width, height;
    };
    const Case cases[] = {
        {"scale 0", 0, 160, 160}, {"scale 5", 5, 160, 160}, {"200 x 200", 1, 200, 200},
        {"no columns", 1, 0, 160}, {"no rows", 1, 160, 0}, {"not a geometry", 1, 255, 255},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(write_pcx(file("bad.pcx").c_str(), c.scale, c.width, c.height)) << c.name;
        EXPECT_FALSE(fs::exists(dir / "bad.pcx")) << c.name;
    }
    EXPECT_FALSE(write_pcx((dir / "missing" / "x.pcx").string().c_str(), 1, 160, 160));
    // The fill pattern must survive both calls: one has an invalid size, the other an invalid
    // scale.
    std::memset(PCX_BUF, 0xEE, PCX_BUF_SIZE);
    pcx_line(0, 1, 255, 255);
    pcx_line(0, 5, 200, 160);
    EXPECT_EQ(Bytes(PCX_BUF, PCX_BUF + PCX_BUF_SIZE), Bytes(PCX_BUF_SIZE, 0xEE)) << "no line of an invalid picture";
}

TEST_F(PcxTest, GeometryValidFollowsTheRegisters) {
    struct Case {
        int columns, rows;
        bool valid;
    };
    const Case cases[] = {{100, 160, true}, {200, 160, true}, {160, 200, true}, {200, 200, false}, {0, 160, false}};
    for (const Case& c : cases) {
        geometry(c.columns, c.rows);
        EXPECT_EQ(geometry_valid(), c.valid) << c.columns << "x" << c.rows;
    }
}

TEST_F(PcxTest, SnapshotsAreNumberedAndUseTheWindowScale) {
    // The numbered files are created under relative names, so the working directory decides where
    // they land.
    fs::current_path(dir);
    geometry(160, 160);
    fill_random_page(0, 13);
    window_scale = 2;
    write_snapshot();
    write_snapshot();
    EXPECT_EQ(snapshot_counter, 2u);
    ASSERT_TRUE(fs::exists(dir / "S0000000.PCX"));
    ASSERT_TRUE(fs::exists(dir / "S0000001.PCX"));
    expect_picture(dir / "S0000000.PCX", 2);
}

TEST_F(PcxTest, MovieFramesAreNumberedFromTheMovieCounter) {
    fs::current_path(dir);
    geometry(100, 160);
    // Starting at 41 shows that the name uses the counter's value from before the increment.
    movie_counter = 41;
    write_movie_frame();
    EXPECT_EQ(movie_counter, 42u);
    expect_picture(dir / "M0000041.PCX", 1);
    // No columns: the frame number is used up but no file is written.
    geometry(0, 160);
    write_movie_frame();
    EXPECT_EQ(movie_counter, 43u);
    EXPECT_FALSE(fs::exists(dir / "M0000042.PCX"));
    geometry(100, 160);
    write_snapshot();
    geometry(200, 200);
    write_snapshot();
    EXPECT_TRUE(fs::exists(dir / "S0000000.PCX"));
    EXPECT_FALSE(fs::exists(dir / "S0000001.PCX"));
}

}  // namespace
