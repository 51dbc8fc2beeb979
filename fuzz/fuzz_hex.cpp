// libFuzzer target: Intel HEX images of any shape, loaded at a base taken from the
// input's first four bytes. ASan reports any byte written outside the regions; the
// checks below catch writes that land in the wrong region.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/loaders.h"
#include "core/machine.h"

namespace {

const std::string& image_path() {
    static const std::string path = "/tmp/zentrix_fuzz_hex_" + std::to_string(getpid()) + ".hex";
    return path;
}

bool write_image(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(image_path().c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        alloc_machine_memory();
        std::FILE* quiet = std::freopen("/dev/null", "w", stdout);  // the loader's messages
        (void)quiet;
        ready = true;
    }
    uint32_t base = 0;
    const size_t head = size < 4 ? size : 4;
    for (size_t i = 0; i < head; ++i) base = (base << 8) | data[i];
    if (!write_image(data + head, size - head)) return 0;

    load_hex_file(image_path().c_str(), base);

    // Loading writes ROM bytes only.
    if (read_pages[0] != INTERNAL_RAM || write_pages[14] != EXTERNAL_RAM || BRAM[8192] != 1 || BRAM_OTHER[9] != 0x78)
        std::abort();
    return 0;
}
