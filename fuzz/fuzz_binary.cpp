// libFuzzer target: raw binary images loaded at a physical offset taken from the
// input's first four bytes. An image that does not fit must leave ROM untouched; ASan
// reports any byte written outside the regions.
//
// ROM is all FFh between inputs. Each input checks the bytes its load may touch (the
// image's place, as far as it lies in ROM) and sentinels on both sides of them, and then
// puts FFh back into that place only, instead of filling and sweeping all 2 MB.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/loaders.h"
#include "core/machine.h"
#include "fuzz_support.h"

namespace {

constexpr uint8_t FILL = 0xFF;
constexpr std::size_t SENTINELS = 64;  // bytes checked on each side of the image's place

// Bytes [from, to) of ROM (clipped to it) are all FILL.
bool rom_filled(uint64_t from, uint64_t to) {
    to = std::min<uint64_t>(to, EXTERNAL_ROM_SIZE);
    for (uint64_t i = from; i < to; ++i)
        if (EXTERNAL_ROM[i] != FILL) return false;
    return true;
}

// A few fixed places far from most images: the ends of ROM and of each 256 KB.
bool far_places_filled() {
    for (std::size_t at = 0; at < EXTERNAL_ROM_SIZE; at += 0x40000)
        if (EXTERNAL_ROM[at] != FILL || EXTERNAL_ROM[at + 0x3FFFF] != FILL) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start_machine();
    static const bool filled = [] {
        std::memset(EXTERNAL_ROM, FILL, EXTERNAL_ROM_SIZE);
        return true;
    }();
    (void)filled;
    static const std::string path = fuzz_path("image.bin");
    uint32_t offset = 0;
    const size_t head = size < 4 ? size : 4;
    for (size_t i = 0; i < head; ++i) offset = (offset << 8) | data[i];
    // Offsets near the top of the space make the fit test the interesting part.
    if (head == 4 && (data[0] & 0x80)) offset = 0x200000 - (offset & 0x3FF);
    const uint8_t* image = data + head;
    const size_t length = size - head;

    if (!fuzz_write(path, image, length)) return 0;

    const bool fits = static_cast<uint64_t>(offset) + length <= EXTERNAL_ROM_SIZE;
    const bool loaded = load_binary_file(path.c_str(), offset);
    if (loaded != fits) std::abort();
    const uint64_t start = std::min<uint64_t>(offset, EXTERNAL_ROM_SIZE);
    const uint64_t end = static_cast<uint64_t>(offset) + length;
    if (loaded && length && std::memcmp(EXTERNAL_ROM + offset, image, length) != 0) std::abort();
    if (!loaded && !rom_filled(start, end)) std::abort();
    const uint64_t before = start > SENTINELS ? start - SENTINELS : 0;
    if (!rom_filled(before, start) || !rom_filled(end, end + SENTINELS)) std::abort();

    // Back to FFh where this image went, then the fixed places must be untouched too.
    if (loaded && length) std::memset(EXTERNAL_ROM + offset, FILL, length);
    if (!far_places_filled()) std::abort();
    return 0;
}
