// The PCX writer. The picture comes straight from the displayed VIDEO_RAM page, so it
// does not depend on the host's pixel format or the window size.
#include "video/pcx.h"

#include <cstdio>
#include <cstring>

#include "core/file_io.h"
#include "core/machine.h"
#include "video/lcd.h"
#include "video/screen.h"

bool movie_running;
uint32_t movie_counter, snapshot_counter;

namespace {

constexpr unsigned PCX_HEADER_SIZE = 128;
constexpr unsigned PCX_MAX_RUN = 63;
static_assert(200 * 4 <= PCX_BUF_SIZE, "a line of 200 columns at scale 4 fits the line buffer");

void put_word(uint8_t* at, unsigned v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

// A single byte below C0h stands for itself; anything else is a count byte, then the value.
unsigned pcx_put_run(uint8_t* out, uint8_t value, unsigned length) {
    if (length == 1 && value < 0xC0) {
        out[0] = value;
        return 1;
    }
    out[0] = static_cast<uint8_t>(0xC0 | length);
    out[1] = value;
    return 2;
}

}  // namespace

bool geometry_valid(unsigned width, unsigned height) {
    const bool width_ok = width == 100 || width == 160 || width == 200;
    const bool height_ok = height == 160 || height == 200;
    return width_ok && height_ok && !(width == 200 && height == 200);
}

bool geometry_valid() { return geometry_valid(lcd_width, lcd_height); }

void pcx_line(unsigned y, unsigned scale, unsigned width, unsigned height) {
    // Palette index of each shade: white is entry 4, black entry 1.
    static const uint8_t index_of_shade[4] = {4, 3, 2, 1};
    // Only a geometry that fits in one page is read, so the page never leaves VIDEO_RAM.
    if (scale == 0 || scale > 4 || !geometry_valid(width, height)) return;
    const uint8_t* page = VIDEO_RAM + displayed_page_offset();
    const unsigned row = y / scale;
    const unsigned length = width * scale;  // at most 200 x 4, the size of PCX_BUF
    for (unsigned x = 0; x < length; ++x) PCX_BUF[x] = index_of_shade[page_shade(page, height, x / scale, row)];
}

unsigned pcx_encode_line(const uint8_t* line, unsigned length, uint8_t* out) {
    unsigned size = 0;
    unsigned x = 0;
    while (x < length) {
        const uint8_t value = line[x];
        unsigned run = 1;
        while (x + run < length && run < PCX_MAX_RUN && line[x + run] == value) ++run;
        size += pcx_put_run(out + size, value, run);
        x += run;
    }
    return size;
}

bool stage_pcx(const char* name, unsigned scale, unsigned width, unsigned height, StagedFile& file) {
    if (scale == 0 || scale > 4 || !geometry_valid(width, height)) return false;
    if (!PCX_BUF || !VIDEO_RAM) return false;
    const unsigned X = width * scale, Y = height * scale;

    uint8_t header[PCX_HEADER_SIZE] = {};
    header[0] = 0x0A;  // manufacturer mark
    header[1] = 5;     // version
    header[2] = 1;     // run-length encoded
    header[3] = 8;     // bits per pixel
    put_word(header + 8, X - 1);
    put_word(header + 10, Y - 1);
    put_word(header + 12, X);
    put_word(header + 14, Y);
    header[65] = 1;    // colour planes
    put_word(header + 66, X);
    put_word(header + 68, 1);

    if (!file.open(name)) return false;
    bool written = file.write(header, sizeof header);

    static uint8_t encoded[2 * PCX_BUF_SIZE];
    for (unsigned y = 0; y < Y && written; ++y) {
        pcx_line(y, scale, width, height);
        written = file.write(encoded, pcx_encode_line(PCX_BUF, X, encoded));
    }

    uint8_t palette[1 + 768] = {};
    palette[0] = 0x0C;
    static const uint8_t greys[4] = {0, 128, 191, 255};  // entries 1-4
    for (int e = 1; e <= 4; ++e) std::memset(palette + 1 + 3 * e, greys[e - 1], 3);
    return written && file.write(palette, sizeof palette);
}

bool write_pcx(const char* name, unsigned scale, unsigned width, unsigned height) {
    // A full disk shows at the latest when the buffered rest is written out; the picture
    // that was there then stays.
    StagedFile file;
    return stage_pcx(name, scale, width, height, file) && file.close();
}

void write_movie_frame() {
    char name[32];
    std::snprintf(name, sizeof name, "M%07u.PCX", static_cast<unsigned>(movie_counter++));
    write_pcx(name, window_scale, lcd_width, lcd_height);
}

void write_snapshot() {
    char name[32];
    std::snprintf(name, sizeof name, "S%07u.PCX", static_cast<unsigned>(snapshot_counter++));
    write_pcx(name, window_scale, lcd_width, lcd_height);
}
