// libFuzzer target: symbol files of any shape, into a table whose size comes from the
// input's first byte. ASan reports any access outside SYMBOL_MEM or the line buffers;
// every name found afterwards must fit its 16 characters.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/machine.h"
#include "debugger/symbols.h"
#include "ui/settings.h"

namespace {

const std::string& file_path() {
    static const std::string path = "/tmp/zentrix_fuzz_symbols_" + std::to_string(getpid()) + ".sym";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        alloc_machine_memory();
        std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
        (void)quiet;
        ready = true;
    }
    if (size == 0) return 0;
    use_symbols = true;
    symbol_capacity = data[0] < 128 ? 1u + data[0] : 18000u;  // small tables fill up
    std::FILE* f = std::fopen(file_path().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    load_symbol_file(file_path().c_str());
    for (uint32_t key = 0; key <= SYMBOL_KEY_LIMIT; key += 0x1FFF) {
        char name[SYMBOL_NAME_SIZE];
        if (find_symbol(key, name) && std::strlen(name) >= SYMBOL_NAME_SIZE) std::abort();
    }
    return 0;
}
