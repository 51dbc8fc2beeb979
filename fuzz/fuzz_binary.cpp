// libFuzzer target: raw binary images loaded at a physical offset taken from the
// input's first four bytes. An image that does not fit must leave ROM untouched; ASan
// reports any byte written outside the regions.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/loaders.h"
#include "core/machine.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start_machine();
    static const std::string path = fuzz_path("image.bin");
    uint32_t offset = 0;
    const size_t head = size < 4 ? size : 4;
    for (size_t i = 0; i < head; ++i) offset = (offset << 8) | data[i];
    // Offsets near the top of the space make the fit test the interesting part.
    if (head == 4 && (data[0] & 0x80)) offset = 0x200000 - (offset & 0x3FF);
    const uint8_t* image = data + head;
    const size_t length = size - head;

    if (!fuzz_write(path, image, length)) return 0;

    std::memset(EXTERNAL_ROM, 0xFF, EXTERNAL_ROM_SIZE);
    const bool fits = static_cast<uint64_t>(offset) + length <= EXTERNAL_ROM_SIZE;
    const bool loaded = load_binary_file(path.c_str(), offset);
    if (loaded != fits) std::abort();
    if (loaded && length && std::memcmp(EXTERNAL_ROM + offset, image, length) != 0) std::abort();
    if (!loaded) {
        for (size_t i = 0; i < EXTERNAL_ROM_SIZE; ++i)
            if (EXTERNAL_ROM[i] != 0xFF) std::abort();
    }
    return 0;
}
