// libFuzzer target: command scripts of any shape. ASan reports any overflow of the line
// and word buffers; the breakpoint and watch tables must stay within their limits. The
// script can read itself back through every loader ("rd fuzz.hex" and the others).
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "core/machine.h"
#include "core/startup.h"
#include "debugger/breakpoints.h"
#include "debugger/script.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start_machine();
    static const std::string path = fuzz_path("fuzz.cmc");
    // The script itself under the names of the other kinds of file, so that "rd" of
    // fuzz.hex, fuzz.sym, fuzz.zxs or fuzz.bin reads it with that loader.
    static const bool linked = [] {
        for (const char* name : {"fuzz.hex", "fuzz.sym", "fuzz.zxs", "fuzz.bin"})
            if (symlink("fuzz.cmc", fuzz_path(name).c_str()) != 0) return false;
        return true;
    }();
    if (!linked) std::abort();
    machine_reset();
    breakpoint_count = 0;
    watch_count = 0;
    bram_enabled = false;
    if (!fuzz_write(path, data, size)) return 0;
    run_script_file(path.c_str());
    if (breakpoint_count > MAX_BREAKPOINTS || watch_count > MAX_WATCHES) std::abort();
    fuzz_end_input();
    return 0;
}
