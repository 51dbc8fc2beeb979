// Brings the whole machine back to its start state before each test: fresh memory
// regions, a machine reset, no breakpoints, no trace, a fake host with no history.
// Owners of further global state add its reset to machine_fixture_reset().
#pragma once
#include <gtest/gtest.h>

#include "core/history.h"
#include "core/input_log.h"
#include "core/interrupts.h"
#include "core/loop.h"
#include "core/machine.h"
#include "core/movie.h"
#include "core/serial.h"
#include "core/startup.h"
#include "debugger/breakpoints.h"
#include "debugger/format.h"
#include "debugger/trace.h"
#include "cpu/cpu.h"
#include "sound/sound.h"
#include "video/pcx.h"
#include "video/screen.h"
#include "fake_host.h"

inline void machine_fixture_reset() {
    // The history, movies and the input log, and the session's counts.
    history_stop();
    movie_stop_playing();
    input_log_clear();
    instructions_executed = halted_steps = 0;
    illegal_instructions = 0;
    frame_count = 0;
    history_megabytes = HISTORY_DEFAULT_MEGABYTES;
    history_switch = true;
    close_trace();
    trace_options = 0;
    breakpoint_count = 0;
    break_flag = false;
    run_permission = false;
    mbox_wrrom = false;
    mbox_illegalinst = false;
    mbox_nerom = false;
    watch_count = 0;
    step_over_target = {};
    hex_display = true;
    rf_labels = false;
    quit_requested = false;
    debug_mode = false;
    bram_enabled = false;
    bram_bank = 0;
    link_port = 0;
    if (link_open) serial_close();
    link_open = false;
    symbol_capacity = 18000;
    tm0_counter = tm1_counter = 0;  // a stopping write keeps the counters
    line_cycles = next_event = LINE_CYCLES;
    sound_clear_state();
    movie_running = false;
    movie_counter = snapshot_counter = 0;
    window_scale = 1;
    pixel_format = PIXEL_FORMAT_NONE;
    reset_shade_colours();
    free_machine_memory();
    alloc_machine_memory();
    machine_reset();
    fake_host_reset();
}

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override { machine_fixture_reset(); }
};
