// libFuzzer target: a state file loaded and then run through the emulation loop for a
// frame and a little more, under ASan and UBSan. A state can hold any register value and
// CPU position (bank numbers, line and cycle counters, stack pointers, timers, the
// blitter and the sound registers, BRAM on with any bank): whatever the CPU, the
// blitter, the timers and the sound mix then do must stay inside the memory regions.
// The input is that of fuzz_state (see fuzz_state_input); the CPU is halted or stopped
// before the load as the mode byte says.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/loop.h"
#include "core/machine.h"
#include "core/state_file.h"
#include "cpu/cpu.h"
#include "fuzz_machine.h"
#include "fuzz_support.h"
#include "sound/sound.h"
#include "video/lcd.h"

namespace {

// ROM is all FFh (NOPs) apart from the code below; the state's MMU banks reach any of it.
// A few instructions placed in every bank's first bytes make the windows less uniform.
void fill_rom() {
    std::memset(EXTERNAL_ROM, 0xFF, EXTERNAL_ROM_SIZE);
    for (std::size_t bank = 0; bank < EXTERNAL_ROM_SIZE / 8192; ++bank) {
        uint8_t* p = EXTERNAL_ROM + bank * 8192;
        p[0] = 0xF9;                            // IRET
        p[1] = static_cast<uint8_t>(bank);      // vectors point into the bank
        p[2] = 0xF8;                            // RET
    }
}

bool machine_sound() {
    if (!page_tables_sound()) return false;
    if (bram_bank > 15 || sound_queue_length() > SOUND_QUEUE_WRITES) return false;
    if (halt_state > 2) return false;
    return lcd_width == 0 || lcd_width == 100 || lcd_width == 160 || lcd_width == 200;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start_machine();
    static const bool rom_ready = (fill_rom(), true);
    (void)rom_ready;
    static const std::string path = fuzz_path("run.zxs");
    fuzz_machine_reset();
    fuzz_clear_ram();
    if (!fuzz_state_input(data, size, path)) return 0;
    // A state file holds no halt state: the load keeps the CPU's. The low bits of the
    // BRAM bank in the mode byte give it (running, HALT, STOP).
    halt_state = static_cast<uint8_t>(((data[0] >> 4) & 3) % 3);
    if (load_state(path.c_str())) {
        if (!machine_sound()) std::abort();
        // One frame end at least, wherever the state's line counter stood.
        fuzz_run_loop(FRAME_LINES + 8, 100000);
        if (!machine_sound()) std::abort();
    }
    fuzz_end_input();
    return 0;
}
