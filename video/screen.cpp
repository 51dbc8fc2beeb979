// Frame conversion into host surfaces of any pixel format and pitch.
#include "video/screen.h"

#include <cstdio>
#include <cstring>

#include "core/host.h"
#include "core/machine.h"
#include "video/lcd.h"

uint8_t window_scale = 1;
uint8_t pixel_format;

uint32_t shade_colours[PIXEL_FORMAT_COUNT][4] = {
    {0, 0, 0, 0},
    {4, 3, 2, 1},  // the palette entries that hold white, light grey, dark grey, black
    {0xFFFF, 0x5EF7, 0x3DEF, 0x0000},
    {0xFFFF, 0xBDF7, 0x7BEF, 0x0000},
    {0xFFFFFF, 0xBFBFBF, 0x7F7F7F, 0x000000},
    {0x00FFFFFF, 0x00BFBFBF, 0x007F7F7F, 0x00000000},
};

void reset_shade_colours() {
    static const uint32_t palette_indices[4] = {4, 3, 2, 1};
    std::memcpy(shade_colours[PIXEL_FORMAT_8], palette_indices, sizeof palette_indices);
}

uint8_t choose_pixel_format(uint32_t flags, uint32_t bit_count, uint32_t green_mask) {
    if (flags == PIXEL_FLAG_RGB) {
        switch (bit_count) {
        case 8: return PIXEL_FORMAT_8;
        case 15:
        case 16: return green_mask == 0x07E0 ? PIXEL_FORMAT_565 : PIXEL_FORMAT_555;
        case 24: return PIXEL_FORMAT_24;
        case 32: return PIXEL_FORMAT_32;
        default: return PIXEL_FORMAT_NONE;
        }
    }
    return (flags & PIXEL_FLAG_PALETTE8) ? PIXEL_FORMAT_8 : PIXEL_FORMAT_NONE;
}

void set_pixel_format(uint32_t flags, uint32_t bit_count, uint32_t green_mask) {
    pixel_format = choose_pixel_format(flags, bit_count, green_mask);
    if (debug_mode) {
        char text[48];
        std::snprintf(text, sizeof text, "BPP : %d : %d", static_cast<int>(bit_count), pixel_format);
        host_message_box(text, "...", BOX_OK | BOX_EXCLAMATION);
    }
}

namespace {

// Stores one surface pixel of Size bytes; 24-bit pixels are the colour's three low
// bytes, low byte first.
template <int Size>
inline void store(uint8_t* p, uint32_t colour) {
    if constexpr (Size == 1) {
        *p = static_cast<uint8_t>(colour);
    } else if constexpr (Size == 2) {
        const uint16_t v = static_cast<uint16_t>(colour);
        std::memcpy(p, &v, 2);
    } else if constexpr (Size == 3) {
        p[0] = static_cast<uint8_t>(colour);
        p[1] = static_cast<uint8_t>(colour >> 8);
        p[2] = static_cast<uint8_t>(colour >> 16);
    } else {
        std::memcpy(p, &colour, 4);
    }
}

// Four columns at a time: a byte of each gives a 4 x 4 block, whose row k is one run of
// four surface pixels. Every run of four shades (a byte's worth, column 0 in bits 7-6)
// is ready-made in `runs`, so a row is one lookup and one copy of 4 x Size bytes. The
// run offsets of the block's four rows are gathered with one lookup per source byte
// (`spread`: the byte's four shades, each at its column's place in its row's 16-bit
// field, already times the run size) and one add per column. The tables follow the
// format's four shade colours, which are compared at every call (the 8-bit colours
// change whenever the palette is realised); columns beyond a multiple of four go one at
// a time.
template <int Size>
struct RunTables {
    static constexpr unsigned RUN = 4 * Size;
    uint8_t runs[256][RUN];
    uint64_t spread[4][256];
    uint32_t colours[4];
    bool valid;

    void build(const uint32_t* c) {
        for (unsigned v = 0; v < 256; ++v)
            for (unsigned j = 0; j < 4; ++j) store<Size>(&runs[v][j * Size], c[(v >> (6 - 2 * j)) & 3]);
        for (unsigned j = 0; j < 4; ++j)
            for (unsigned b = 0; b < 256; ++b) {
                uint64_t w = 0;
                for (unsigned k = 0; k < 4; ++k)
                    w |= uint64_t(((b >> (6 - 2 * k)) & 3u) << (6 - 2 * j)) * RUN << (16 * k);
                spread[j][b] = w;
            }
        std::memcpy(colours, c, sizeof colours);
        valid = true;
    }
};

template <int Size, uint8_t Format>
void convert(const uint8_t* source, unsigned column_bytes, unsigned columns, uint8_t* pixels, int32_t pitch) {
    static RunTables<Size> t;
    const uint32_t* colours = shade_colours[Format];
    if (!t.valid || std::memcmp(t.colours, colours, sizeof t.colours) != 0) t.build(colours);
    constexpr unsigned RUN = RunTables<Size>::RUN;
    const uint8_t* const runs = &t.runs[0][0];
    const std::size_t cb = column_bytes;
    const std::ptrdiff_t row = pitch;
    // One block: the four bytes at s[i], s[i + cb], ... into the 4 x 4 pixels at p.
    const auto block = [&](const uint8_t* s, std::size_t i, uint8_t* p) {
        const uint64_t w = t.spread[0][s[i]] + t.spread[1][s[i + cb]] + t.spread[2][s[i + 2 * cb]] +
                           t.spread[3][s[i + 3 * cb]];
        const uint32_t low = static_cast<uint32_t>(w), high = static_cast<uint32_t>(w >> 32);
        std::memcpy(p, runs + (low & 0xFFFF), RUN);
        std::memcpy(p + row, runs + (low >> 16), RUN);
        std::memcpy(p + 2 * row, runs + (high & 0xFFFF), RUN);
        std::memcpy(p + 3 * row, runs + (high >> 16), RUN);
    };
    unsigned x = 0;
    for (; x + 4 <= columns; x += 4) {
        const uint8_t* s = source + x * cb;
        uint8_t* p = pixels + x * Size;
        std::size_t i = 0;
        for (; i + 2 <= cb; i += 2, p += 8 * row) {  // two blocks a pass: half the loop's cost
            block(s, i, p);
            block(s, i + 1, p + 4 * row);
        }
        if (i < cb) block(s, i, p);
    }
    for (; x < columns; ++x) {
        const uint8_t* s = source + x * cb;
        uint8_t* p = pixels + x * Size;
        for (std::size_t i = 0; i < cb; ++i, p += 4 * row) {
            const uint8_t b = s[i];
            for (unsigned k = 0; k < 4; ++k) store<Size>(p + k * row, colours[(b >> (6 - 2 * k)) & 3]);
        }
    }
}

void convert_none(const uint8_t*, unsigned, unsigned, uint8_t*, int32_t) {}

}  // namespace

const Converter converter_table[PIXEL_FORMAT_COUNT] = {
    convert_none,
    convert<1, PIXEL_FORMAT_8>,
    convert<2, PIXEL_FORMAT_555>,
    convert<2, PIXEL_FORMAT_565>,
    convert<3, PIXEL_FORMAT_24>,
    convert<4, PIXEL_FORMAT_32>,
};

void convert_displayed_page(uint8_t* pixels, int32_t pitch) {
    if (pixel_format >= PIXEL_FORMAT_COUNT) return;
    converter_table[pixel_format](displayed_page_bytes(), lcd_height / 4u, lcd_width, pixels, pitch);
}
