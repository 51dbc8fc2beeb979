// libFuzzer target: command scripts of any shape. ASan reports any overflow of the line
// and word buffers; the breakpoint and watch tables and the run's report must stay
// within their limits. The only file beside the script is the script itself ("rd
// fuzz.cmc,ADDR" loads it as a binary image): the readers of the other kinds have targets
// of their own, and a script that reads itself back through them again and again runs at
// a fraction of the rate.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/machine.h"
#include "core/startup.h"
#include "debugger/breakpoints.h"
#include "debugger/script.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start_machine();
    static const std::string path = fuzz_path("fuzz.cmc");
    machine_reset();
    breakpoint_count = 0;
    watch_count = 0;
    bram_enabled = false;
    if (!fuzz_write(path, data, size)) return 0;
    ScriptReport report;  // kept, not printed: the unknown words of random scripts would flood the log
    run_script_file(path.c_str(), &report);
    if (breakpoint_count > MAX_BREAKPOINTS || watch_count > MAX_WATCHES) std::abort();
    for (const auto* kind : {&report.failed_loads, &report.loads_without_address, &report.unknown_words})
        if (kind->size() > SCRIPT_REPORTS) std::abort();
    fuzz_end_input();
    return 0;
}
