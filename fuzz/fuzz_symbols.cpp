// libFuzzer target: symbol files of any shape, into a table whose size comes from the
// input's first byte. ASan reports any access outside SYMBOL_MEM or the line buffers;
// every name found afterwards must fit its 16 characters.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/machine.h"
#include "debugger/symbols.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start_machine();
    static const std::string path = fuzz_path("fuzz.sym");
    if (size == 0) return 0;
    use_symbols = true;
    symbol_capacity = data[0] < 128 ? 1u + data[0] : 18000u;  // small tables fill up
    if (!fuzz_write(path, data + 1, size - 1)) return 0;
    load_symbol_file(path.c_str());
    for (uint32_t key = 0; key <= SYMBOL_KEY_LIMIT; key += 0x1FFF) {
        char name[SYMBOL_NAME_SIZE];
        if (find_symbol(key, name) && std::strlen(name) >= SYMBOL_NAME_SIZE) std::abort();
    }
    return 0;
}
