// Portable half of the display: pixel formats, shade colours and the converters that
// turn the displayed VIDEO_RAM page into a caller's surface memory.
#pragma once
#include <cstdint>

extern uint8_t window_scale;  // 1-4

// Surface pixel formats: 0 unsupported (nothing is drawn), 1 8-bit palettised,
// 2 16-bit 5-5-5, 3 16-bit 5-6-5, 4 24-bit, 5 32-bit.
enum : uint8_t {
    PIXEL_FORMAT_NONE, PIXEL_FORMAT_8, PIXEL_FORMAT_555, PIXEL_FORMAT_565, PIXEL_FORMAT_24, PIXEL_FORMAT_32,
    PIXEL_FORMAT_COUNT
};
extern uint8_t pixel_format;
// Surface value of shades 0-3 for each format; row 1 holds palette indices, which the
// Windows display replaces with matched colours whenever its palette is realised.
extern uint32_t shade_colours[PIXEL_FORMAT_COUNT][4];
// Puts the 8-bit row back to the palette indices 4, 3, 2, 1 of a freshly made palette.
void reset_shade_colours();

// Pixel-format description flags as the desktop reports them.
constexpr uint32_t PIXEL_FLAG_PALETTE8 = 0x20;  // palette-indexed, 8 bits
constexpr uint32_t PIXEL_FLAG_RGB = 0x40;
// The pixel_format for a surface with these flags, bit count and green mask.
uint8_t choose_pixel_format(uint32_t flags, uint32_t bit_count, uint32_t green_mask);
// Sets pixel_format from the description; in debug mode shows "BPP : bits : format".
void set_pixel_format(uint32_t flags, uint32_t bit_count, uint32_t green_mask);

// Writes a picture of `columns` columns of column_bytes bytes each (4 rows a byte,
// column after column) into surface memory: pixel (x, y) at pixels + y * pitch + x * size.
using Converter = void (*)(const uint8_t* source, unsigned column_bytes, unsigned columns, uint8_t* pixels,
                           int32_t pitch);
extern const Converter converter_table[PIXEL_FORMAT_COUNT];

// The frame conversion: lcd_width x lcd_height pixels of the displayed page into the
// surface through the converter of pixel_format. Only that top-left area is written.
void convert_displayed_page(uint8_t* pixels, int32_t pitch);
