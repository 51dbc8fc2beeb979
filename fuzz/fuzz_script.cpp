// libFuzzer target: command scripts of any shape. ASan reports any overflow of the line
// and word buffers; the breakpoint and watch tables must stay within their limits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/machine.h"
#include "core/startup.h"
#include "debugger/breakpoints.h"
#include "debugger/script.h"

namespace {

const std::string& script_path() {
    static const std::string dir = "/tmp/zentrix_fuzz_script_" + std::to_string(getpid());
    static const std::string path = (::mkdir(dir.c_str(), 0700), dir + "/fuzz.cmc");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        alloc_machine_memory();
        std::FILE* quiet = std::freopen("/dev/null", "w", stdout);  // the loaders' messages
        (void)quiet;
        ready = true;
    }
    machine_reset();
    breakpoint_count = 0;
    watch_count = 0;
    bram_enabled = false;
    std::FILE* f = std::fopen(script_path().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    run_script_file(script_path().c_str());
    if (breakpoint_count > MAX_BREAKPOINTS || watch_count > MAX_WATCHES) std::abort();
    return 0;
}
