// libFuzzer target: state files of any content, behind either magic or none. ASan reports
// any access outside the regions; the checks below catch a load that leaves the page
// tables or the BRAM bank pointing where no region is.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/machine.h"
#include "core/startup.h"
#include "core/state_file.h"
#include "fake_host.h"
#include "fuzz_support.h"
#include "sound/sound.h"

namespace {

// A whole 4 KB page of some region starts at p.
bool page_inside_a_region(const uint8_t* p) {
    const struct { const uint8_t* base; size_t size; } regions[] = {
        {INTERNAL_RAM, INTERNAL_RAM_SIZE}, {EXTERNAL_RAM, EXTERNAL_RAM_SIZE}, {EXTERNAL_ROM, EXTERNAL_ROM_SIZE},
        {BRAM, BRAM_SIZE}, {BRAM_OTHER, BRAM_OTHER_SIZE}, {DUMMY_MEM, DUMMY_MEM_SIZE},
    };
    const auto a = reinterpret_cast<uintptr_t>(p);
    for (const auto& r : regions) {
        const auto b = reinterpret_cast<uintptr_t>(r.base);
        if (a >= b && a + 4096 <= b + r.size) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start_machine();
    static const std::string path = fuzz_path("fuzz.zxs");
    if (size == 0) return 0;
    // First byte: which magic to put in front (the rest of the input follows it), whether
    // BRAM is on before the load, and whether the input is padded with zeros to the full
    // size of its version: short inputs then reach the register replay and the BRAM part
    // instead of being refused for their length.
    const uint8_t mode = data[0];
    const char* magic = (mode & 3) == 1 ? STATE_MAGIC_V00 : (mode & 3) == 2 ? STATE_MAGIC_V01 : nullptr;
    machine_reset();
    bram_enabled = (mode & 4) != 0;
    bram_bank = static_cast<uint8_t>(mode >> 4);
    const std::size_t body = size - 1;
    std::size_t zeros = 0;
    if ((mode & 8) && magic) {
        const std::size_t full = ((mode & 3) == 1 ? STATE_V00_SIZE : STATE_V01_SIZE) - STATE_MAGIC_SIZE;
        if (body < full) zeros = full - body;
    }
    if (!fuzz_write(path, data + 1, body, magic, magic ? STATE_MAGIC_SIZE : 0, zeros)) return 0;

    load_state(path.c_str());

    for (int i = 0; i < 16; ++i)
        if (!page_inside_a_region(read_pages[i]) || !page_inside_a_region(write_pages[i])) std::abort();
    if (bram_bank > 15 || sound_queue_length() > SOUND_QUEUE_WRITES) std::abort();
    fuzz_end_input();
    return 0;
}
