// The DMA blitter. Each memory is a stack of lines of 2-bit pixels, four to a byte,
// bits 7-6 first; in VIDEO_RAM a blitter line is a picture column, so X runs down the
// screen and Y across it. A transfer copies a w x h rectangle line by line: each source
// byte goes through a table that maps its four shades and gives their write mask, the
// mapped line is shifted to the destination's pixel phase and merged into the
// destination line, whose pixels outside the rectangle keep their values.
//
// Every access stays inside its region whatever the registers say: a source byte that
// lies outside its region (mirrored reads before the first line, look-ahead past the
// last one, a VRAM image larger than a page) reads as 00h, and a destination byte
// outside its region (VRAM -> EXT RAM beyond line 127, page 1 at 200 x 200) is dropped.
#include "video/dma.h"

#include <cstring>

#include "core/debug_hooks.h"
#include "core/machine.h"
#include "core/registers.h"
#include "core/snapshot.h"
#include "video/lcd.h"

uint8_t dma_palette[4];

namespace {

constexpr UnpackTable build_unpack(bool reversed) {
    UnpackTable t{};
    for (int v = 0; v < 256; ++v)
        for (int i = 0; i < 4; ++i) t[v][reversed ? 3 - i : i] = static_cast<uint8_t>((v >> (6 - 2 * i)) & 3);
    return t;
}

// One memory seen as lines: line y starts at region offset origin + y * stride; the
// source line counter wraps after `wrap` lines; size bounds every access to the region.
struct Image {
    uint8_t* base;
    int32_t size;
    int32_t origin;
    int32_t stride;
    int32_t wrap;
};

ZX_ALWAYS_INLINE Image vram_image(unsigned page) {
    return {VIDEO_RAM, static_cast<int32_t>(VIDEO_RAM_SIZE), static_cast<int32_t>(page * VIDEO_PAGE_SIZE),
            lcd_height / 4, lcd_width};
}

ZX_ALWAYS_INLINE Image ext_ram_image() { return {EXTERNAL_RAM, static_cast<int32_t>(EXTERNAL_RAM_SIZE), 0, 64, 128}; }

// ROM bank b as 256 lines of 64 bytes; while BRAM is on, banks 126 and 127 are
// BRAM_OTHER and the selected BRAM bank.
ZX_ALWAYS_INLINE Image rom_image(unsigned b) {
    if (bram_enabled && b == 126) return {BRAM_OTHER, static_cast<int32_t>(BRAM_OTHER_SIZE), 0, 64, 256};
    if (bram_enabled && b == 127)
        return {BRAM, static_cast<int32_t>(BRAM_SIZE), static_cast<int32_t>(bram_bank) * 8192, 64, 256};
    return {EXTERNAL_ROM, static_cast<int32_t>(EXTERNAL_ROM_SIZE), static_cast<int32_t>(b) * 16384, 64, 256};
}

// A line holds at most 256 pixels; a transfer line reads w / 4 + 2 source bytes.
constexpr int MAX_LINE_BYTES = 256 / 4 + 2;

// A source byte's four pixels (in reverse when mirrored) through the shade map, packed
// as a destination byte, with the write mask of those pixels: shade 0 is written only in
// opaque mode. Rebuilt when the shade map, the mode or the direction changes, so that a
// transfer costs a table lookup per byte.
struct ByteMap {
    uint8_t bits[256];
    uint8_t mask[256];
    uint8_t palette[4];
    bool opaque;
    bool valid;
};

const ByteMap& byte_map(bool reversed, bool opaque) {
    static ByteMap maps[2];
    ByteMap& map = maps[reversed];
    if (map.valid && map.opaque == opaque && std::memcmp(map.palette, dma_palette, 4) == 0) return map;
    const UnpackTable& expand = reversed ? unpack_reversed_table : unpack_table;
    for (int v = 0; v < 256; ++v) {
        unsigned b = 0, m = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t shade = expand[v][i];
            b = b << 2 | dma_palette[shade];
            m = m << 2 | ((shade != 0 || opaque) ? 3u : 0u);
        }
        map.bits[v] = static_cast<uint8_t>(b);
        map.mask[v] = static_cast<uint8_t>(m);
    }
    std::memcpy(map.palette, dma_palette, 4);
    map.opaque = opaque;
    map.valid = true;
    return map;
}

// Maps count source bytes, going up (step 1) or down (step -1) from region offset at,
// into bits and (unless the transfer is opaque, where every mask is FFh) mask; a byte
// outside the region reads as 00h.
template <bool Opaque>
void map_line(const Image& img, int32_t at, int step, int count, const ByteMap& map, uint8_t* bits,
              uint8_t* mask) {
    const int32_t low = step > 0 ? at : at - (count - 1);
    const int32_t high = step > 0 ? at + (count - 1) : at;
    if (low >= 0 && high < img.size) {
        const uint8_t* p = img.base + at;
        for (int k = 0; k < count; ++k, p += step) {
            bits[k] = map.bits[*p];
            if (!Opaque) mask[k] = map.mask[*p];
        }
        return;
    }
    for (int k = 0; k < count; ++k) {
        const int32_t a = at + k * step;
        const uint8_t v = (a >= 0 && a < img.size) ? img.base[a] : 0;
        bits[k] = map.bits[v];
        if (!Opaque) mask[k] = map.mask[v];
    }
}

// Where a mapped line goes in its destination line: mapped byte b + skip (shifted left by
// shift bits, with the top of the next byte) is destination byte b, for `bytes` bytes;
// the first and the last byte keep their pixels outside the rectangle.
struct LinePlacement {
    int skip, shift, bytes;
    uint8_t first_edge, last_edge;
};

// Destination byte b of the line: the mapped pixels shifted to the destination's phase,
// merged under their write mask (narrowed at the rectangle's two ends).
template <bool Opaque>
ZX_ALWAYS_INLINE void merge_byte(uint8_t& d, int b, uint8_t edge, const LinePlacement& at, const uint8_t* bits,
                                 const uint8_t* mask) {
    const int j = b + at.skip;
    unsigned v = bits[j], m = Opaque ? 0xFFu : mask[j];
    if (at.shift) {
        v = (v << at.shift | bits[j + 1] >> (8 - at.shift)) & 0xFFu;
        if (!Opaque) m = (m << at.shift | mask[j + 1] >> (8 - at.shift)) & 0xFFu;
    }
    m &= edge;
    d = static_cast<uint8_t>((d & ~m) | (v & m));
}

// One destination line at region offset line. The bytes between the two ends take every
// pixel: an opaque line there is a copy, shifted or not.
template <bool Opaque>
void write_line(const Image& dst, int32_t line, const LinePlacement& at, const uint8_t* bits, const uint8_t* mask) {
    const int n = at.bytes;
    if (line < 0 || line + n > dst.size) {
        // A line that reaches past its region: only its bytes inside are written.
        for (int b = 0; b < n; ++b) {
            const int32_t a = line + b;
            if (a < 0 || a >= dst.size) continue;
            merge_byte<Opaque>(dst.base[a], b, b == 0 ? at.first_edge : b == n - 1 ? at.last_edge : 0xFF, at, bits,
                               mask);
        }
        return;
    }
    uint8_t* const d = dst.base + line;
    merge_byte<Opaque>(d[0], 0, at.first_edge, at, bits, mask);
    if (n <= 1) return;
    if (Opaque && at.shift == 0) {
        std::memcpy(d + 1, bits + 1 + at.skip, static_cast<size_t>(n - 2));
    } else if (Opaque) {
        const unsigned left = static_cast<unsigned>(at.shift), right = 8 - left;
        const uint8_t* s = bits + at.skip;
        for (int b = 1; b < n - 1; ++b) d[b] = static_cast<uint8_t>(s[b] << left | s[b + 1] >> right);
    } else {
        for (int b = 1; b < n - 1; ++b) merge_byte<false>(d[b], b, 0xFF, at, bits, mask);
    }
    merge_byte<Opaque>(d[n - 1], n - 1, at.last_edge, at, bits, mask);
}

// count destination bytes from source bytes through the map, the source going up (Step 1)
// or down (Step -1); eight, then four at a time, then the last three or fewer.
template <int Step>
ZX_ALWAYS_INLINE void map_copy(const uint8_t* p, uint8_t* d, int count, const uint8_t* bits) {
    uint8_t* const end = d + count;
    for (; end - d >= 8; d += 8, p += 8 * Step) {
        d[0] = bits[p[0]];
        d[1] = bits[p[Step]];
        d[2] = bits[p[2 * Step]];
        d[3] = bits[p[3 * Step]];
        d[4] = bits[p[4 * Step]];
        d[5] = bits[p[5 * Step]];
        d[6] = bits[p[6 * Step]];
        d[7] = bits[p[7 * Step]];
    }
    if (end - d >= 4) {
        d[0] = bits[p[0]];
        d[1] = bits[p[Step]];
        d[2] = bits[p[2 * Step]];
        d[3] = bits[p[3 * Step]];
        d += 4;
        p += 4 * Step;
    }
    switch (end - d) {
    case 3: d[2] = bits[p[2 * Step]]; [[fallthrough]];
    case 2: d[1] = bits[p[Step]]; [[fallthrough]];
    case 1: d[0] = bits[p[0]]; break;
    default: break;
    }
}

// The h lines of a transfer.
template <bool Opaque>
void copy_lines(const Image& src, const Image& dst, int32_t src_column, int step, int fetch_count, int counter,
                int32_t dst_line, int h, bool mirror_y, const ByteMap& map, const LinePlacement& at) {
    // The mapped line starts with one empty byte (see offset in dma_transfer).
    uint8_t bits[MAX_LINE_BYTES + 2] = {}, mask[MAX_LINE_BYTES + 2] = {};
    // Opaque pixels at the same phase in both lines (the shift is 0, so mapped byte b + 1
    // is destination byte b) between two memories: a line that lies inside both regions
    // goes from source byte to destination byte through the map, with no line buffer. (A
    // VRAM -> VRAM line may overlap its source, which must be read whole before it is
    // written.)
    const bool direct = Opaque && at.shift == 0 && src.base != dst.base;
    const int n = at.bytes;
    // The n source bytes of a line starting at region offset from, and the n destination
    // bytes at to, lie inside their regions.
    const auto inside = [&](int32_t from, int32_t to) {
        const int32_t low = step > 0 ? from : from - (n - 1), high = step > 0 ? from + (n - 1) : from;
        return low >= 0 && high < src.size && to >= 0 && to + n <= dst.size;
    };
    // Whether every line does is known at once: the source lines are among the wrap lines
    // from its origin, and the destination lines follow each other.
    const int32_t first_src = src.origin + src_column, last_src = first_src + (src.wrap - 1) * src.stride;
    const bool all_inside = inside(first_src, dst_line) && inside(last_src, dst_line + (h - 1) * dst.stride);
    for (int line = 0; line < h; ++line) {
        const int32_t from = src.origin + counter * src.stride + src_column;
        if (direct && (all_inside || inside(from, dst_line))) {
            const uint8_t* p = src.base + from;
            uint8_t* const d = dst.base + dst_line;
            auto merge_edge = [&](uint8_t& to, uint8_t v, uint8_t edge) {
                to = static_cast<uint8_t>((to & ~edge) | (v & edge));
            };
            merge_edge(d[0], map.bits[p[0]], at.first_edge);
            if (n > 1) {
                if (step > 0)
                    map_copy<1>(p + 1, d + 1, n - 2, map.bits);
                else
                    map_copy<-1>(p - 1, d + 1, n - 2, map.bits);
                merge_edge(d[n - 1], map.bits[p[(n - 1) * step]], at.last_edge);
            }
        } else {
            map_line<Opaque>(src, from, step, fetch_count, map, bits + 1, mask + 1);
            write_line<Opaque>(dst, dst_line, at, bits, mask);
        }
        dst_line += dst.stride;  // the destination always goes to increasing Y
        if (!mirror_y) {
            if (++counter == src.wrap) counter = 0;
        } else {
            counter = counter == 0 ? src.wrap - 1 : counter - 1;
        }
    }
}

// ---- The code/data log of a transfer ----

// The code/data log's marks of a transfer: flag ORed into the log bytes of region offsets
// lo..hi of an image, clipped to the region (BRAM_OTHER is logged only where the CPU sees
// it, its first 8 KB). Eight bytes at a time, the last eight overlapping; a run shorter
// than eight ORs its flag into its own bytes of one word and nothing into the bytes after
// it, which lie in the shadow still (DUMMY_MEM, which no image shows, ends the arena).
#if defined(__BYTE_ORDER__)
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a short run's bytes are the word's low bytes");
#endif
ZX_ALWAYS_INLINE void or_word(uint8_t* p, uint64_t bits) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    w |= bits;
    std::memcpy(p, &w, 8);
}
ZX_ALWAYS_INLINE void mark_run(const Image& img, int32_t lo, int32_t hi, uint8_t flag) {
    const int32_t size = img.base == BRAM_OTHER ? 8192 : img.size;
    lo = lo < 0 ? 0 : lo;
    hi = hi >= size ? size - 1 : hi;
    if (lo > hi) return;
    uint8_t* const p = reinterpret_cast<uint8_t*>(&log_of(img.base + lo));
    const std::size_t n = static_cast<std::size_t>(hi - lo + 1);
    const uint64_t flags = 0x0101010101010101ull * flag;
    if (n < 8) {
        or_word(p, flags & ((uint64_t{1} << (8 * n)) - 1));
        return;
    }
    for (std::size_t k = 0; k + 8 < n; k += 8) or_word(p + k, flags);
    or_word(p + n - 8, flags);
}

int floor_quarter(int v) { return v >= 0 ? v / 4 : -((-v + 3) / 4); }

}  // namespace

// Declared extern in the header, so these constants have external linkage.
constexpr UnpackTable unpack_table = build_unpack(false);
constexpr UnpackTable unpack_reversed_table = build_unpack(true);

namespace {
// A transfer as the registers ask for it, clipped to its destination.
struct Transfer {
    Image src, dst;
    int x1, w, h;
    int x2, y2;
    unsigned kind;
    bool mirror_x, mirror_y, opaque;
    int counter;  // the source line of the first line (EXTERNAL_RAM: DMY1 AND 7Fh)
};
// False when the transfer is refused.
ZX_ALWAYS_INLINE bool plan_transfer(Transfer& t) {
    const uint8_t dmc = reg_file[DMC];
    const unsigned kind = (dmc >> 1) & 3;
    const int H = lcd_height, W = lcd_width;
    const int x1 = reg_file[DMX1], y1 = reg_file[DMY1];
    const int x2 = reg_file[DMX2], y2 = reg_file[DMY2];
    int w = reg_file[DMDX] + 1, h = reg_file[DMDY] + 1;

    // A start outside the picture refuses the transfer; the rectangle is clipped to the
    // destination (the picture, or the 256 x 256 pixel space of external RAM).
    const bool vram_source = kind == 0 || kind == 3, vram_destination = kind != 3;
    if (vram_source && (x1 >= H || y1 >= W)) return false;
    if (vram_destination && (x2 >= H || y2 >= W)) return false;
    const int right = vram_destination ? H : 256, bottom = vram_destination ? W : 256;
    if (x2 + w > right) w = right - x2;
    if (y2 + h > bottom) h = bottom - y2;

    t.src = kind == 1 ? rom_image(reg_file[DMBR] & 0x7F) : kind == 2 ? ext_ram_image() : vram_image(reg_file[DMVP] & 1);
    t.dst = kind == 3 ? ext_ram_image() : vram_image((reg_file[DMVP] >> 1) & 1);
    t.x1 = x1;
    t.w = w;
    t.h = h;
    t.x2 = x2;
    t.y2 = y2;
    t.kind = kind;
    t.mirror_x = dmc & 0x08;
    t.mirror_y = dmc & 0x10;
    t.opaque = dmc & 0x01;
    t.counter = y1 % t.src.wrap;
    return true;
}

// The destination byte of the first line's first pixel.
ZX_ALWAYS_INLINE int32_t first_destination(const Transfer& t) {
    return t.dst.origin + (t.kind == 3 ? (t.y2 & 0x7F) : t.y2) * t.dst.stride + t.x2 / 4;
}
// Destination bytes a line touches: a partial first byte, whole bytes, a partial last.
ZX_ALWAYS_INLINE int destination_bytes(const Transfer& t) { return ((t.x2 & 3) + t.w + 3) / 4; }

// The source bytes that hold the rectangle's pixels (DMX1 and the w - 1 after it, or
// before it mirrored), line by line as copy_lines takes them, are read by the blitter;
// the destination bytes it merges into are written. Out of the transfer's own way, so
// that the plain transfer is built as if the log were not there.
ZX_NOINLINE void log_transfer() {
    Transfer t;
    if (!plan_transfer(t)) return;
    const int x1 = t.x1, w = t.w;
    const int first = floor_quarter(t.mirror_x ? x1 - (w - 1) : x1) - x1 / 4;
    const int last = floor_quarter(t.mirror_x ? x1 : x1 + w - 1) - x1 / 4;
    const int dst_bytes = destination_bytes(t);
    const int32_t dst_line = first_destination(t);
    // Whole lines of the destination follow each other: one run.
    if (dst_bytes == t.dst.stride) {
        mark_run(t.dst, dst_line, dst_line + t.h * dst_bytes - 1, LOG_WRITE);
    } else {
        for (int line = 0; line < t.h; ++line)
            mark_run(t.dst, dst_line + line * t.dst.stride, dst_line + line * t.dst.stride + dst_bytes - 1, LOG_WRITE);
    }
    int counter = t.counter;
    for (int line = 0; line < t.h; ++line) {
        const int32_t at = t.src.origin + counter * t.src.stride + x1 / 4;
        mark_run(t.src, at + first, at + last, LOG_DMA);
        if (!t.mirror_y) {
            if (++counter == t.src.wrap) counter = 0;
        } else {
            counter = counter == 0 ? t.src.wrap - 1 : counter - 1;
        }
    }
}
}  // namespace

void dma_set_palette(uint8_t dmpl) {
    for (int v = 0; v < 4; ++v) dma_palette[v] = (dmpl >> (2 * v)) & 3;
}

void dma_state(StateArchive& a) { a.field(dma_palette); }

void dma_transfer() {
    if (tracing(TRACE_DMA)) trace_dma();
    if (ZX_UNLIKELY(watch_active)) log_transfer();

    Transfer t;
    if (!plan_transfer(t)) return;
    const Image& src = t.src;
    const Image& dst = t.dst;
    const int x1 = t.x1, w = t.w, h = t.h;
    const bool mirror_x = t.mirror_x, mirror_y = t.mirror_y, opaque = t.opaque;
    const ByteMap& map = byte_map(mirror_x, opaque);
    const int fetch_count = w / 4 + 2;
    // Buffer position of source pixel DMX1; position first + i holds DMX1 + i (DMX1 - i mirrored).
    const int first = mirror_x ? 3 - (x1 & 3) : (x1 & 3);
    const int phase = t.x2 & 3;                 // destination pixel phase of DMX2
    const int dst_bytes = destination_bytes(t);
    // Destination pixel 4b + q (q = 0-3) takes mapped-line pixel 4b + q + offset; the mapped
    // line starts with one empty byte, so that offset is never negative.
    const int offset = first - phase + 4;
    // The pixels of the first and the last destination byte that lie outside the rectangle
    // are kept.
    const uint8_t left_mask = static_cast<uint8_t>(0xFF >> (2 * phase));
    const uint8_t right_mask = static_cast<uint8_t>(0xFF << (6 - 2 * ((phase + w - 1) & 3)));
    const LinePlacement at{offset >> 2, 2 * (offset & 3), dst_bytes,
                           dst_bytes == 1 ? static_cast<uint8_t>(left_mask & right_mask) : left_mask, right_mask};

    const int32_t dst_line = first_destination(t);
    const int step = mirror_x ? -1 : 1;
    if (opaque)
        copy_lines<true>(src, dst, x1 / 4, step, fetch_count, t.counter, dst_line, h, mirror_y, map, at);
    else
        copy_lines<false>(src, dst, x1 / 4, step, fetch_count, t.counter, dst_line, h, mirror_y, map, at);
}
