// What the targets that run the machine share: a reset of everything a run can leave
// behind (without allocating the memory again), the real emulation loop run for a given
// number of housekeeping points, and the checks of the page tables.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/interrupts.h"
#include "core/loop.h"
#include "core/machine.h"
#include "core/serial.h"
#include "core/startup.h"
#include "core/state_file.h"
#include "cpu/cpu.h"
#include "debugger/breakpoints.h"
#include "debugger/trace.h"
#include "fake_host.h"
#include "fuzz_support.h"
#include "sound/sound.h"
#include "video/pcx.h"

// Run control, debugger, serial link, timers, sound and the fake host back to their start,
// then a machine reset. The sound generator mixes every frame (samples_per_frame is set)
// with no device open, so that a frame end never waits for a play position.
inline void fuzz_machine_reset() {
    close_trace();
    trace_options = 0;
    breakpoint_count = 0;
    watch_count = 0;
    break_flag = false;
    run_permission = false;
    step_over_target = {};
    mbox_wrrom = mbox_illegalinst = mbox_nerom = false;
    quit_requested = false;
    bram_enabled = false;
    bram_bank = 0;
    if (link_open) serial_close();
    link_open = false;
    link_port = 0;
    tm0_counter = tm1_counter = 0;
    line_cycles = next_event = LINE_CYCLES;
    movie_running = false;
    sound_clear_state();
    sound_init(SPEED_DEFAULT);
    sound_shutdown();
    fake_host_reset();
    machine_reset();
}

// Every RAM region back to the contents it was allocated with (ROM is left alone: a run
// cannot write it), so that an input's run does not depend on the inputs before it.
inline void fuzz_clear_ram() {
    std::memset(INTERNAL_RAM, 0, INTERNAL_RAM_SIZE);
    std::memset(EXTERNAL_RAM, 0, EXTERNAL_RAM_SIZE);
    std::memset(DUMMY_MEM, 0, DUMMY_MEM_SIZE);
    std::memset(VIDEO_RAM, 0, VIDEO_RAM_SIZE);
    for (std::size_t k = 0; k < BRAM_SIZE / 8192; ++k) std::memset(BRAM + k * 8192, int(k), 8192);
    std::memset(BRAM_OTHER, 0x78, BRAM_OTHER_SIZE);
}

// Runs emulation_loop until `points` housekeeping points (line ends and timer events)
// have passed, or the first one after max_instructions (a CPU that lets no time pass
// reaches a point only every 4,096 illegal instructions). A debugger stop (a breakpoint,
// a debug message) is answered at once, as a user would; the last point also takes the
// breakpoints away and lets the machine run, so that the one step the loop runs after a
// quit is an instruction in every way of running.
namespace fuzz_machine_detail {
inline unsigned points_left;
inline uint64_t last_instruction;
inline void on_pump() {
    const std::size_t n = fake.calls.size();
    const bool stopped = n >= 2 && fake.calls[n - 2] == "refresh_debug_windows";
    fake.calls.clear();
    fake.boxes.clear();
    if (stopped) {
        // Step, not Run: the machine then stops before every instruction that follows, so
        // that every stop pumps once and a stop is always the pump right after a refresh
        // (after a Run the next stop would end without a pump, its refresh left behind).
        debugger_step();
        return;
    }
    if (points_left > 0 && --points_left > 0 && instructions_executed < last_instruction) return;
    fake.pump_quit = true;
    breakpoint_count = 0;
    debugger_run();
}
}  // namespace fuzz_machine_detail

inline void fuzz_run_loop(unsigned points, uint64_t max_instructions) {
    fuzz_machine_detail::points_left = points;
    fuzz_machine_detail::last_instruction = instructions_executed + max_instructions;
    fake.pump_quit = false;
    fake.calls.clear();  // a refresh recorded before the run is no debugger stop
    fake.on_pump = fuzz_machine_detail::on_pump;
    quit_requested = false;
    emulation_loop();
    fake.on_pump = nullptr;
    fake.pump_quit = false;
    quit_requested = false;
}

// A whole 4 KB page of some region starts at p.
inline bool page_inside_a_region(const uint8_t* p) {
    const struct {
        const uint8_t* base;
        std::size_t size;
    } regions[] = {
        {INTERNAL_RAM, INTERNAL_RAM_SIZE}, {EXTERNAL_RAM, EXTERNAL_RAM_SIZE}, {EXTERNAL_ROM, EXTERNAL_ROM_SIZE},
        {BRAM, BRAM_SIZE},                 {BRAM_OTHER, BRAM_OTHER_SIZE},     {DUMMY_MEM, DUMMY_MEM_SIZE},
    };
    const auto a = reinterpret_cast<uintptr_t>(p);
    for (const auto& r : regions) {
        const auto b = reinterpret_cast<uintptr_t>(r.base);
        if (a >= b && a + 4096 <= b + r.size) return true;
    }
    return false;
}

// Every page of both tables is a whole page of a region, and the bases agree with them.
inline bool page_tables_sound() {
    for (unsigned i = 0; i < 16; ++i) {
        if (!page_inside_a_region(read_pages[i]) || !page_inside_a_region(write_pages[i])) return false;
        if (read_bases[i] != reinterpret_cast<uintptr_t>(read_pages[i]) - i * 4096) return false;
        if (write_bases[i] != reinterpret_cast<uintptr_t>(write_pages[i]) - i * 4096) return false;
    }
    return true;
}

// The state targets' input: a mode byte, then the file after its magic. Mode bits 0-1:
// 1 the V00 magic, 2 the V01 magic, else none; bit 2: BRAM on before the load; bit 3: the
// file padded with zeros to its version's full size (short inputs then reach the register
// replay and the BRAM part instead of being refused for their length); bits 4-7: the
// BRAM bank before the load. Sets up BRAM and writes the file; false when it cannot.
inline bool fuzz_state_input(const uint8_t* data, std::size_t size, const std::string& path) {
    if (size == 0) return false;
    const uint8_t mode = data[0];
    const char* magic = (mode & 3) == 1 ? STATE_MAGIC_V00 : (mode & 3) == 2 ? STATE_MAGIC_V01 : nullptr;
    bram_enabled = (mode & 4) != 0;
    bram_bank = static_cast<uint8_t>(mode >> 4);
    const std::size_t body = size - 1;
    std::size_t zeros = 0;
    if ((mode & 8) && magic) {
        const std::size_t full = ((mode & 3) == 1 ? STATE_V00_SIZE : STATE_V01_SIZE) - STATE_MAGIC_SIZE;
        if (body < full) zeros = full - body;
    }
    return fuzz_write(path, data + 1, body, magic, magic ? STATE_MAGIC_SIZE : 0, zeros);
}
