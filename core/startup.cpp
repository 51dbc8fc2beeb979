// The machine's own part of the life of the process: the machine reset and the orderly
// shutdown. The start-up, the command line and the kernel loads read the settings file,
// run scripts and show the debug windows, so they are the program's (app/launch.cpp).
#include "core/startup.h"

#include <cstdio>

#include "core/history.h"
#include "core/loop.h"
#include "core/machine.h"
#include "core/registers.h"
#include "cpu/cpu.h"
#include "sound/sound.h"

const char* shutdown_text = "No error.";

void machine_reset() {
    if (!machine_memory_ready()) return;  // a failed allocation: the program ends without emulating
    history_machine_changed();
    const uint64_t before = machine_time(cycle_counter);
    sound_reset();
    for (uint16_t& column : key_matrix) column = 0xFFFF;
    for (uint8_t& latch : port_input_latch) latch = 0xFF;
    halt_state = 0;
    line_count = 0;
    cycle_counter = 0;
    pc = RESET_PC;
    // Ascending order: R0-R15 are cleared in the window PS0 selects before PS0 itself.
    for (unsigned r = 0; r < 0x80; ++r) write_reg(static_cast<uint8_t>(r), 0);
    write_reg(UARTT, 0xFF);
    write_reg(UARTS, 0x42);
    reg_file[UARTS] = 0x42;  // read-only through write_reg
    write_reg(WDTC, 0x38);
    if (watch_active) {
        stack_moved = false;
        watch_restart(before, machine_time(cycle_counter));
    }
}

void shut_down() {
    free_machine_memory();
    sound_shutdown();
    std::printf("%s\n", shutdown_text);
    std::fflush(stdout);
}
