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

// One loop for every format: each source byte gives four rows of one column, the source
// read straight through all columns. The four surface values of every byte value come
// from a table made from the format's four shade colours at each call (1,024 entries
// against the 10,000 bytes of a full page), so a byte costs one lookup and four stores.
template <int Size, uint8_t Format>
void convert(const uint8_t* source, unsigned column_bytes, unsigned columns, uint8_t* pixels, int32_t pitch) {
    const uint32_t* colours = shade_colours[Format];
    uint32_t rows[256][4];
    for (unsigned v = 0; v < 256; ++v)
        for (unsigned k = 0; k < 4; ++k) rows[v][k] = colours[(v >> (6 - 2 * k)) & 3];
    for (unsigned x = 0; x < columns; ++x) {
        uint8_t* p = pixels + x * Size;
        for (unsigned i = 0; i < column_bytes; ++i) {
            const uint32_t* r = rows[*source++];
            store<Size>(p, r[0]);
            store<Size>(p + pitch, r[1]);
            store<Size>(p + 2 * pitch, r[2]);
            store<Size>(p + 3 * pitch, r[3]);
            p += 4 * pitch;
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
