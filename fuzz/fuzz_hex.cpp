// libFuzzer target: Intel HEX images of any shape, loaded at a base taken from the
// input's first four bytes. ASan reports any byte written outside the regions; the
// checks below catch writes that land in the wrong region.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/loaders.h"
#include "core/machine.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start_machine();
    static const std::string path = fuzz_path("image.hex");
    uint32_t base = 0;
    const size_t head = size < 4 ? size : 4;
    for (size_t i = 0; i < head; ++i) base = (base << 8) | data[i];
    if (!fuzz_write(path, data + head, size - head)) return 0;

    load_hex_file(path.c_str(), base);

    // Loading writes ROM bytes only.
    if (read_pages[0] != INTERNAL_RAM || write_pages[14] != EXTERNAL_RAM || BRAM[8192] != 1 || BRAM_OTHER[9] != 0x78)
        std::abort();
    return 0;
}
