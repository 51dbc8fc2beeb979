// The instruction cycle: debugger hooks, fetch and dispatch; the stack in its two modes.
#include "cpu/cpu.h"

#include "core/debug_hooks.h"
#include "core/history.h"
#include "core/input_log.h"
#include "core/interrupts.h"
#include "core/snapshot.h"
#include "cpu/operands.h"

uint16_t pc;
uint16_t cycle_counter;
uint8_t halt_state;
uint8_t current_opcode;
uint64_t instructions_executed;
uint64_t halted_steps;
bool step_hooks_active;
bool memory_hooks_active;
uint16_t plain_run_limit;

void update_step_hooks() {
    // The byte switches are tested together (halt and stop, the memory switches).
    const bool counted = breakpoint_count != 0;
    step_hooks_active = (halt_state | break_flag) || counted || trace_file;
    memory_hooks_active = counted || (bram_enabled | mbox_wrrom | watch_active);
    if (step_hooks_active) plain_run_limit = 0;
}

namespace {
// A stop in the debugger before the step; false when the program is quitting. What the
// debugger changed there is the history's before the machine moves on, and going back in
// time may have put the machine at a step of the other kind (halted or not).
bool stop_here() {
    debugger_wait();
    if (quit_requested) return false;
    if (history_change_pending) history_settle();
    return true;
}

void idle_step() {
    ++halted_steps;
    add_cycles(2);
}
}  // namespace

void cpu_step() {
    if (halt_state) {
        // HALT and STOP only idle: lines, timers and interrupts go on at 2 cycles a step.
        if (ZX_UNLIKELY(break_flag | input_replay)) {
            replay_inputs(SITE_STEP);
            if (break_flag && !stop_here()) return;
            if (!halt_state) {
                update_step_hooks();
                execute_instruction();
                return;
            }
        }
        idle_step();
        return;
    }
    if (ZX_UNLIKELY(input_replay)) replay_inputs(SITE_STEP);
    if (breakpoint_count) check_exec_bp();
    if (tracing(TRACE_ALL | TRACE_CALLS)) {
        // Disassembling for the trace reads memory: no breakpoint may fire from it.
        uint16_t count = breakpoint_count;
        breakpoint_count = 0;
        trace_instruction();
        breakpoint_count = count;
    }
    if (break_flag) {
        if (!stop_here()) return;
        if (halt_state) return idle_step();
    }
    update_step_hooks();  // the debugger stop may have changed any of them
    execute_instruction();
}

uint32_t illegal_instructions;

void illegal_instruction() {
    ++illegal_instructions;
    plain_run_limit = 0;
    raise_interrupt(15);
}

void cpu_state(StateArchive& a) {
    a.field(pc);
    a.field(cycle_counter);
    a.field(halt_state);
    a.field(current_opcode);
    a.field(instructions_executed);
    a.field(halted_steps);
    a.field(illegal_instructions);
}

// ---- Stack ----

void stack_push(uint8_t v) { push_byte<Access::Hooked>(v); }
uint8_t stack_pop() { return pop_byte<Access::Hooked>(); }
void stack_push_word(uint16_t w) { push_word<Access::Hooked>(w); }
uint16_t stack_pop_word() { return pop_word<Access::Hooked>(); }

// A write of SPH or SPL moved the stack pointer while watching: the debugger sees where
// it came from once the instruction has ended.
void finish_stack_move() {
    stack_moved = false;
    watch_stack_rose(stack_before, machine_time(cycle_counter));
}
