// Frame conversion into host surfaces of any pixel format and pitch.
#include "video/screen.h"

#include <cstdio>
#include <cstring>
#if defined(__SSE2__) && !defined(ZX_NO_SIMD)
#include <emmintrin.h>
#endif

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
// tables follow the format's four shade colours, which are compared at every call (the
// 8-bit colours change whenever the palette is realised).
template <int Size>
struct RunTables {
    static constexpr unsigned RUN = 4 * Size;
    uint8_t runs[256][RUN];
    uint32_t colours[4];
    bool valid;

    void build(const uint32_t* c) {
        for (unsigned v = 0; v < 256; ++v)
            for (unsigned j = 0; j < 4; ++j) store<Size>(&runs[v][j * Size], c[(v >> (6 - 2 * j)) & 3]);
        std::memcpy(colours, c, sizeof colours);
        valid = true;
    }
};

// The run offsets of blocks `first` to 15 of 16 blocks of four columns: for the bytes
// s[b] of the columns s, s + stride, s + 2 stride and s + 3 stride, offsets[k][b] is
// the offset in `runs` of row k of block b. Row k of a block takes the two bits of row
// k (bits 7-2k and 6-2k) of each of its four column bytes, column j's pair at bits 7-2j
// and 6-2j of the run's index.
using RunOffsets = uint16_t[4][16];

#if defined(__SSE2__) && !defined(ZX_NO_SIMD)
// Sixteen blocks side by side (SSE2, which every x86-64 host has): one shift and one
// mask per column and row move the pairs of 16 bytes from one place to the other. The
// shifts are of 16-bit lanes; the bits they move in from the neighbouring byte land
// outside the mask.
template <int K, int J>
ZX_ALWAYS_INLINE __m128i placed_pair(__m128i column) {
    constexpr int shift = 2 * K - 2 * J;
    if constexpr (shift > 0) column = _mm_slli_epi16(column, shift);
    if constexpr (shift < 0) column = _mm_srli_epi16(column, -shift);
    return _mm_and_si128(column, _mm_set1_epi8(static_cast<char>(0xC0 >> (2 * J))));
}

template <unsigned Run, int K>
ZX_ALWAYS_INLINE void row_run_offsets(const __m128i (&columns)[4], RunOffsets& offsets) {
    const __m128i index =
        _mm_or_si128(_mm_or_si128(placed_pair<K, 0>(columns[0]), placed_pair<K, 1>(columns[1])),
                     _mm_or_si128(placed_pair<K, 2>(columns[2]), placed_pair<K, 3>(columns[3])));
    const __m128i zero = _mm_setzero_si128(), run = _mm_set1_epi16(Run);
    _mm_store_si128(reinterpret_cast<__m128i*>(offsets[K]), _mm_mullo_epi16(_mm_unpacklo_epi8(index, zero), run));
    _mm_store_si128(reinterpret_cast<__m128i*>(offsets[K] + 8), _mm_mullo_epi16(_mm_unpackhi_epi8(index, zero), run));
}

// All 16 are computed; the bytes before s + first are read but their offsets are not
// used (a column's last blocks are the end of a whole 16 that overlaps the 16 before).
template <unsigned Run>
ZX_ALWAYS_INLINE void run_offsets(const uint8_t* s, std::size_t stride, std::size_t /*first*/, RunOffsets& offsets) {
    const __m128i columns[4] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + stride)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * stride)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * stride))};
    row_run_offsets<Run, 0>(columns, offsets);
    row_run_offsets<Run, 1>(columns, offsets);
    row_run_offsets<Run, 2>(columns, offsets);
    row_run_offsets<Run, 3>(columns, offsets);
}
#else
// Byte by byte, for hosts without SSE2 (and the sanitizer tree, ZX_NO_SIMD, so that the
// tests hold this form too).
template <unsigned Run>
inline void run_offsets(const uint8_t* s, std::size_t stride, std::size_t first, RunOffsets& offsets) {
    for (std::size_t b = first; b < 16; ++b)
        for (unsigned k = 0; k < 4; ++k) {
            unsigned index = 0;
            for (unsigned j = 0; j < 4; ++j) index |= ((s[j * stride + b] >> (6 - 2 * k)) & 3u) << (6 - 2 * j);
            offsets[k][b] = static_cast<uint16_t>(index * Run);
        }
}
#endif

// Blocks `first` to 15 of the 16 whose column bytes start at `group` (columns `stride`
// apart), drawn from p down; returns where the next block goes.
template <unsigned Run>
ZX_ALWAYS_INLINE uint8_t* draw_blocks(const uint8_t* runs, const uint8_t* group, std::size_t stride, std::size_t first,
                                      uint8_t* p, std::ptrdiff_t row) {
    alignas(16) RunOffsets offsets;
    run_offsets<Run>(group, stride, first, offsets);
#pragma GCC unroll 4
    for (std::size_t b = first; b < 16; ++b, p += 4 * row) {
        std::memcpy(p, runs + offsets[0][b], Run);
        std::memcpy(p + row, runs + offsets[1][b], Run);
        std::memcpy(p + 2 * row, runs + offsets[2][b], Run);
        std::memcpy(p + 3 * row, runs + offsets[3][b], Run);
    }
    return p;
}

template <int Size, uint8_t Format>
void convert(const uint8_t* source, unsigned column_bytes, unsigned columns, uint8_t* pixels, int32_t pitch) {
    static RunTables<Size> t;
    const uint32_t* colours = shade_colours[Format];
    if (!t.valid || std::memcmp(t.colours, colours, sizeof t.colours) != 0) t.build(colours);
    constexpr unsigned RUN = RunTables<Size>::RUN;
    const uint8_t* const runs = &t.runs[0][0];
    const std::size_t cb = column_bytes;
    const std::ptrdiff_t row = pitch;
    unsigned x = 0;
    for (; x + 4 <= columns; x += 4) {
        const uint8_t* s = source + x * cb;
        uint8_t* p = pixels + x * Size;
        // Sixteen blocks a pass down the four columns; the last pass takes the column's
        // last 16 bytes and draws the blocks that the passes before it left. Columns
        // shorter than that are copied to the end of 16 bytes of their own.
        if (cb < 16) {
            uint8_t short_columns[4][16] = {};
            for (unsigned j = 0; j < 4; ++j) std::memcpy(&short_columns[j][16 - cb], s + j * cb, cb);
            draw_blocks<RUN>(runs, short_columns[0], 16, 16 - cb, p, row);
            continue;
        }
        std::size_t i = 0;
        for (; i + 16 <= cb; i += 16) p = draw_blocks<RUN>(runs, s + i, cb, 0, p, row);
        if (i < cb) draw_blocks<RUN>(runs, s + cb - 16, cb, 16 - (cb - i), p, row);
    }
    // The columns beyond a multiple of four, one at a time.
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
