// The emulation loop: executes instructions, turns their cycles into display lines
// (318 cycles) and frames (262 lines), counts the timers down, takes the line- and
// frame-driven interrupts, pumps window messages and ends each frame. The pace comes
// from sound_frame(), which waits for the audio device once per frame.
#include "core/loop.h"

#include "core/host.h"
#include "core/interrupts.h"
#include "core/machine.h"
#include "core/registers.h"
#include "core/serial.h"
#include "cpu/cpu.h"
#include "sound/sound.h"
#include "video/pcx.h"

uint16_t line_cycles = LINE_CYCLES;
uint16_t next_event = LINE_CYCLES;
uint16_t line_count;
uint64_t frames_run;

namespace {

constexpr uint8_t TIMER0_REQUEST = 0x40;  // IR0 bit 6
constexpr uint8_t LCDC_REQUEST = 0x01;    // IR0 bit 0
constexpr uint8_t TIMER1_REQUEST = 0x40;  // IR1 bit 6
constexpr uint8_t CLOCK_REQUEST = 0x10;   // IR1 bit 4

// The next housekeeping point: the line end, or a timer due within the line. The
// hardware takes the counter value itself as the expiry point (not cycle_counter plus
// the counter), and timer 0 only wins when it is below what timer 1 chose.
ZX_ALWAYS_INLINE void choose_next_event() {
    next_event = line_cycles;
    if (tm1_running && int32_t(cycle_counter) + tm1_counter < int32_t(next_event))
        next_event = static_cast<uint16_t>(tm1_counter);
    if (tm0_running && int32_t(cycle_counter) + tm0_counter < int32_t(next_event))
        next_event = static_cast<uint16_t>(tm0_counter);
}

// Counts a running timer down by `cycles`; true when it expired (it is then reloaded).
bool count_timer(bool running, int32_t& counter, int32_t reload, int32_t cycles) {
    if (!running) return false;
    counter -= cycles;
    if (counter > 0) return false;
    counter = reload;
    return true;
}

// A timer fell due inside the line: timer 1 first, each expiry entered at once.
void mid_line_timer_step() {
    const int32_t e = next_event;
    if (count_timer(tm1_running, tm1_counter, tm1_reload, e)) {
        reg_file[IR1] |= TIMER1_REQUEST;
        timer1_interrupt();
    }
    if (count_timer(tm0_running, tm0_counter, tm0_reload, e)) {
        reg_file[IR0] |= TIMER0_REQUEST;
        timer0_interrupt();
    }
    choose_next_event();
}

void end_of_frame_counters() {
    // The clock timer counts frames; while it is off its step is 0 and the counter -1.
    clock_counter -= clock_step;
    if (clock_counter == 0) {
        clock_counter = clock_reload;
        reg_file[IR1] |= CLOCK_REQUEST;
    }
    reg_file[IR0] |= LCDC_REQUEST;
}

void end_of_line_step() {
    // The line is counted as its cycles leave the counter, so that machine_time goes on
    // evenly through the line end (the interrupts it enters are taken at that time).
    cycle_counter = static_cast<uint16_t>(cycle_counter - line_cycles);  // the overshoot carries
    const uint16_t line = line_count++;
    // Expiries at the line end are only requested; service_interrupts below takes them.
    if (count_timer(tm1_running, tm1_counter, tm1_reload, LINE_CYCLES)) reg_file[IR1] |= TIMER1_REQUEST;
    if (count_timer(tm0_running, tm0_counter, tm0_reload, LINE_CYCLES)) reg_file[IR0] |= TIMER0_REQUEST;
    choose_next_event();
    if (link_open && (line & 3) == 0) serial_poll();
    service_interrupts();
    // A line count beyond the frame (from a state file or the debugger) also ends it.
    if (line_count >= FRAME_LINES) {
        end_of_frame_counters();
        line_count = 0;
        ++frames_run;
        frame_end();
    }
}

}  // namespace

void frame_end() {
    host_update_screen();
    if (movie_running) write_movie_frame();
    sound_frame();
    sound_queue_clear();
    debugger_frame_end();
}

void loop_housekeeping() {
    if (host_pump_messages()) quit_requested = true;
    if (next_event != line_cycles)
        mid_line_timer_step();
    else
        end_of_line_step();
}

void emulation_loop() {
    line_cycles = LINE_CYCLES;
    next_event = LINE_CYCLES;
    update_step_hooks();
    // An illegal instruction and the NMI entry it makes charge no cycle, so a program
    // whose illegal-instruction handler is itself illegal lets no time pass and never
    // reaches a housekeeping point. After STILL_STEPS illegal instructions within one
    // stretch between housekeeping points the messages are pumped all the same, so that
    // the window still answers (Stop, Quit). Every way of running an instruction ends
    // the loop's pass after an illegal one, so this happens after the same instruction
    // in all of them.
    constexpr uint32_t STILL_STEPS = 4096;
    uint32_t illegal_mark = illegal_instructions;
    // quit_requested is tested after every step (and once on entry, so that a failed
    // start-up never runs an instruction).
    while (!quit_requested) {
        if (cycle_counter >= next_event) {
            loop_housekeeping();
            update_step_hooks();  // the messages may have set a breakpoint or opened a trace
            illegal_mark = illegal_instructions;
        } else if (illegal_instructions - illegal_mark >= STILL_STEPS) {
            illegal_mark = illegal_instructions;
            if (host_pump_messages()) quit_requested = true;
            update_step_hooks();
        }
        // A halted CPU and the debugger hooks take the full step.
        if (ZX_UNLIKELY(step_hooks_active)) {
            cpu_step();
            update_step_hooks();
            continue;
        }
        // Everything else runs without the tests of cpu_step, up to the next housekeeping
        // point or until an instruction turns a hook on (HALT, STOP and a debug message set
        // step_hooks_active and lower plain_run_limit to 0). The plain run also ends after
        // any instruction that calls outside the CPU (an I/O register, an interrupt entry,
        // the blitter); the loop then starts the next run at once. Only housekeeping and
        // the debugger stop set quit_requested and only housekeeping moves next_event, so
        // both hold for the whole run; after a housekeeping point that asked to quit the
        // run is the one last step. While a memory hook is on, instructions go through
        // opcode_table, whose handlers make the hooks' tests.
        plain_run_limit = quit_requested ? 0 : next_event;
        if (memory_hooks_active) {
            if (ZX_UNLIKELY(watch_active)) {
                run_watched();
            } else {
                do execute_instruction();
                while (cycle_counter < plain_run_limit);
            }
        } else {
            run_plain();
        }
    }
}
