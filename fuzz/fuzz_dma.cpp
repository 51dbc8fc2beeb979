// Random DMA transfers under AddressSanitizer: any register values, geometry, BRAM
// state and MMU banks; no transfer may read or write outside its memory regions.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/machine.h"
#include "core/registers.h"
#include "core/startup.h"
#include "debugger/trace.h"
#include "fake_host.h"
#include "video/dma.h"
#include "video/lcd.h"

namespace {

bool machine_ready() {
    static bool ready = [] {
        alloc_machine_memory();
        machine_reset();
        return !quit_requested;
    }();
    return ready;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // DMC .. DMVP, LCH, LCV, LCC, BRAM on, BRAM bank, MMU0-MMU4, then memory contents.
    constexpr std::size_t HEADER = 10 + 3 + 2 + 5;
    if (size < HEADER || !machine_ready()) return 0;
    for (int r = 0; r < 10; ++r) write_reg(static_cast<uint8_t>(DMC + r), data[r]);
    write_reg(LCH, data[10]);
    write_reg(LCV, data[11]);
    write_reg(LCC, data[12]);
    bram_enabled = data[13] & 1;
    bram_bank = data[14];  // deliberately unmasked: the blitter must stay bounded anyway
    for (int n = 0; n < 5; ++n) write_reg(static_cast<uint8_t>(MMU0 + n), data[15 + n]);

    // The rest seeds the memories the transfer can read, so the pixels vary too.
    for (std::size_t i = HEADER; i < size; ++i) {
        const std::size_t k = i - HEADER;
        VIDEO_RAM[(k * 131) % VIDEO_RAM_SIZE] = data[i];
        EXTERNAL_RAM[(k * 61) % EXTERNAL_RAM_SIZE] = data[i];
        BRAM[(k * 8191) % BRAM_SIZE] = data[i];
        EXTERNAL_ROM[(k * 16381) % EXTERNAL_ROM_SIZE] = data[i];
    }

    dma_transfer();
    fake_host_reset();  // the fake host records every window resize
    char line[128];
    dma_trace_text(line, sizeof line);
    return 0;
}
