// The emulation loop: executes instructions, turns their cycles into display lines
// (318 cycles) and frames (262 lines), counts the timers down, takes the line- and
// frame-driven interrupts, pumps window messages and ends each frame. The pace comes
// from sound_frame(), which waits for the audio device once per frame.
#include "core/loop.h"

#include <algorithm>
#include <vector>

#include "core/history.h"
#include "core/host.h"
#include "core/input_log.h"
#include "core/interrupts.h"
#include "core/machine.h"
#include "core/registers.h"
#include "core/serial.h"
#include "core/snapshot.h"
#include "cpu/cpu.h"
#include "sound/sound.h"
#include "video/pcx.h"

uint16_t line_cycles = LINE_CYCLES;
uint16_t next_event = LINE_CYCLES;
uint16_t line_count;
uint64_t frames_run;
uint64_t frame_count;
bool machine_silent;
bool frame_positions_wanted;
namespace {
bool frame_position_pending;
bool position_work_pending;
std::vector<void (*)()> position_work;
}  // namespace

void at_position(void (*work)()) {
    if (input_site == SITE_STEP && !machine_silent) {
        work();
        return;
    }
    position_work.push_back(work);
    position_work_pending = true;
    position_attention = true;
}

void attend_position() {
    position_attention = false;
    if (history_change_pending) history_settle();
    if (position_work_pending) {
        position_work_pending = false;
        std::vector<void (*)()> work;
        work.swap(position_work);
        for (void (*w)() : work) w();
    }
    if (frame_position_pending) {
        frame_position_pending = false;
        frame_position();
    }
    if (rewind_held) rewind_while_held();
    update_step_hooks();
}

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
        ++frame_count;
        frame_end();
    }
}

}  // namespace

void loop_state(StateArchive& a) {
    a.field(line_cycles);
    a.field(next_event);
    a.field(line_count);
    a.field(frame_count);
}

void frame_end() {
    input_site = SITE_FRAME;
    if (ZX_UNLIKELY(input_replay)) replay_inputs(SITE_FRAME);
    if (!machine_silent) {
        host_update_screen();
        if (movie_running) write_movie_frame();
    }
    sound_frame();
    sound_queue_clear();
    debugger_frame_end();
    if (frame_positions_wanted && !machine_silent) frame_position_pending = position_attention = true;
    input_site = SITE_LINE;
}

void loop_housekeeping() {
    input_site = SITE_LINE;
    if (ZX_UNLIKELY(input_replay)) replay_inputs(SITE_LINE);
    if (!machine_silent && host_pump_messages()) quit_requested = true;
    if (next_event != line_cycles)
        mid_line_timer_step();
    else
        end_of_line_step();
    input_site = SITE_STEP;
}

namespace {
// A halted CPU idles 2 cycles a step until the next housekeeping point, where anything
// can change: those steps (at most `most`) go at once.
void idle_until_event(uint64_t most) {
    const uint32_t to_event = cycle_counter < next_event ? (next_event - cycle_counter + 1u) / 2u : 1u;
    const uint64_t k = std::min<uint64_t>(most, to_event);
    halted_steps += k;
    cycle_counter = static_cast<uint16_t>(cycle_counter + 2 * k);
}
}  // namespace

uint64_t run_to_step(uint64_t target, RunObserver* observer) {
    update_step_hooks();
    uint64_t first = cpu_steps();  // the first position not yet shown to the observer
    for (;;) {
        const uint64_t now = cpu_steps();
        if (observer && !observer->at(first, now)) return now;
        first = now + 1;
        // Position `target` is reached before the inputs that came there: those belong to
        // the step that follows it.
        if (now >= target) {
            replay_position_changes();
            return now;
        }
        replay_inputs(SITE_STEP);
        uint64_t left = target - now;
        const uint64_t bound = replay_step_bound();
        if (bound > now) left = std::min(left, bound - now);
        if (halt_state) {
            idle_until_event(left);
        } else if (observer) {
            execute_instruction();
        } else {
            // Every instruction charges at least one cycle: a run to cycle_counter + left
            // executes at most `left` of them.
            const uint64_t most = static_cast<uint64_t>(cycle_counter) + left;
            plain_run_limit = static_cast<uint16_t>(std::min<uint64_t>(next_event, most));
            if (memory_hooks_active) {
                do execute_instruction();
                while (cycle_counter < plain_run_limit);
            } else {
                run_plain();
            }
        }
        if (cycle_counter >= next_event) {
            loop_housekeeping();
            if (position_attention) attend_position();
            update_step_hooks();
        }
    }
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
            if (ZX_UNLIKELY(position_attention)) attend_position();
        } else if (illegal_instructions - illegal_mark >= STILL_STEPS) {
            illegal_mark = illegal_instructions;
            if (host_pump_messages()) quit_requested = true;
            if (history_change_pending) history_settle();
            update_step_hooks();
        }
        // A halted CPU and the debugger hooks take the full step (while the history or a
        // movie replays, after the inputs due at this position).
        if (ZX_UNLIKELY(step_hooks_active)) {
            if (halt_state && !(break_flag | input_replay | quit_requested)) {
                // (The last step before a quit is a step of its own, as it always was.)
                idle_until_event(UINT64_MAX);
                continue;
            }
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
        if (ZX_UNLIKELY(input_replay)) {
            // The inputs due here, then a run that stops at the next position an input is
            // due at. A change replayed here may have halted the CPU: then the full step.
            replay_inputs(SITE_STEP);
            update_step_hooks();
            if (step_hooks_active) continue;
            plain_run_limit = replay_run_limit(quit_requested ? 0 : next_event);
        }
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
