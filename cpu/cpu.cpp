// The instruction cycle: debugger hooks, fetch and dispatch; the stack in its two modes.
#include "cpu/cpu.h"

#include "core/interrupts.h"
#include "cpu/operands.h"
#include "debugger/breakpoints.h"
#include "debugger/trace.h"

uint16_t pc;
uint16_t cycle_counter;
uint8_t halt_state;
uint8_t current_opcode;
uint64_t instructions_executed;
bool debug_hooks_active;

void update_debug_hooks() { debug_hooks_active = breakpoint_count || break_flag || trace_file; }

void cpu_step() {
    if (halt_state) {
        // HALT and STOP only idle: lines, timers and interrupts go on at 2 cycles a step.
        if (break_flag) debugger_wait();
        add_cycles(2);
        return;
    }
    if (breakpoint_count) check_exec_bp();
    if (tracing(TRACE_ALL | TRACE_CALLS)) {
        // Disassembling for the trace reads memory: no breakpoint may fire from it.
        uint16_t count = breakpoint_count;
        breakpoint_count = 0;
        trace_instruction();
        breakpoint_count = count;
    }
    if (break_flag) {
        debugger_wait();
        // A stop that ends with the program quitting runs nothing more.
        if (quit_requested) return;
    }
    execute_instruction();
}

void illegal_instruction() { raise_interrupt(15); }

// ---- Stack: grows downwards, the pointer addresses the last byte pushed ----

namespace {

inline uint16_t sp16() { return static_cast<uint16_t>((reg_file[SPH] << 8) | reg_file[SPL]); }
inline void set_sp16(uint16_t sp) {
    reg_file[SPH] = static_cast<uint8_t>(sp >> 8);
    reg_file[SPL] = static_cast<uint8_t>(sp);
}

}  // namespace

void stack_push(uint8_t v) {
    if (stack_mode16()) {
        uint16_t sp = static_cast<uint16_t>(sp16() - 1);
        set_sp16(sp);
        cpu_write(sp, v);
    } else {
        uint8_t sp = static_cast<uint8_t>(reg_file[SPL] - 1);
        reg_file[SPL] = sp;
        cpu_write(sp, v);
    }
}

uint8_t stack_pop() {
    if (stack_mode16()) {
        uint16_t sp = sp16();
        uint8_t v = cpu_read(sp);
        set_sp16(static_cast<uint16_t>(sp + 1));
        return v;
    }
    uint8_t sp = reg_file[SPL];
    uint8_t v = cpu_read(sp);
    reg_file[SPL] = static_cast<uint8_t>(sp + 1);
    return v;
}

// A word is pushed as one frame: high byte at the lowered pointer, low byte above it.
void stack_push_word(uint16_t w) {
    uint16_t hi_at, lo_at;
    if (stack_mode16()) {
        hi_at = static_cast<uint16_t>(sp16() - 2);
        lo_at = static_cast<uint16_t>(hi_at + 1);
        set_sp16(hi_at);
    } else {
        uint8_t sp = static_cast<uint8_t>(reg_file[SPL] - 2);
        reg_file[SPL] = sp;
        hi_at = sp;
        lo_at = static_cast<uint8_t>(sp + 1);
    }
    cpu_write(hi_at, static_cast<uint8_t>(w >> 8));
    cpu_write(lo_at, static_cast<uint8_t>(w));
}

uint16_t stack_pop_word() {
    uint16_t hi, lo;
    if (stack_mode16()) {
        uint16_t sp = sp16();
        hi = cpu_read(sp);
        lo = cpu_read(static_cast<uint16_t>(sp + 1));
        set_sp16(static_cast<uint16_t>(sp + 2));
    } else {
        uint8_t sp = reg_file[SPL];
        hi = cpu_read(sp);
        lo = cpu_read(static_cast<uint8_t>(sp + 1));
        reg_file[SPL] = static_cast<uint8_t>(sp + 2);
    }
    return static_cast<uint16_t>((hi << 8) | lo);
}
