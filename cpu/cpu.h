// The console CPU: its state outside the register file, the instruction step, the
// dispatch table, the flags of PS1, the stack and the working-register window.
#pragma once
#include <cstdint>

#include "core/machine.h"
#include "core/registers.h"

extern uint16_t pc;
extern uint16_t cycle_counter;  // cycles charged in the current display line
extern uint8_t halt_state;      // 0 running, 1 HALT, 2 STOP
extern uint8_t current_opcode;
extern uint64_t instructions_executed;  // instructions dispatched since the program started

// PS1 flag bits.
enum : uint8_t {
    FLAG_C = 0x80, FLAG_Z = 0x40, FLAG_S = 0x20, FLAG_V = 0x10,
    FLAG_D = 0x08, FLAG_H = 0x04, FLAG_BF = 0x02, FLAG_I = 0x01,
};

using OpcodeHandler = void (*)();
extern const OpcodeHandler opcode_table[256];

void cpu_step();

// Set while a step may need more than a fetch and a dispatch: the CPU is halted, a
// breakpoint is defined, a trace file is open or a stop is requested (break_flag). HALT,
// STOP and the debugger set it whenever they turn one of these on; the emulation loop
// recomputes it (with memory_hooks_active, below) on entry, at every line end and after
// every full step, and while it is clear runs instructions without the tests of cpu_step.
extern bool step_hooks_active;
void update_step_hooks();
// Where the loop's plain run (instructions without the tests of cpu_step) ends: the
// cycle_counter value of the next housekeeping point, or 0 once a hook is on. Whatever
// turns step_hooks_active on also lowers this, so the plain run tests one value per
// instruction.
extern uint16_t plain_run_limit;
// HALT and STOP: the halted CPU idles through cpu_step.
inline void request_full_steps() {
    step_hooks_active = true;
    plain_run_limit = 0;
}
// Requests interrupt source 15 and charges nothing: the fate of every illegal
// opcode and illegal operand form.
void illegal_instruction();

// Every handler ends by charging its cost; the counter is 16 bits and wraps.
inline void add_cycles(unsigned n) { cycle_counter = static_cast<uint16_t>(cycle_counter + n); }

// Instruction fetch: no breakpoint test, pc wraps at 16 bits.
inline uint8_t fetch_byte() {
    const unsigned at = pc;
    pc = static_cast<uint16_t>(at + 1);
    return page_byte(read_bases, at);
}
// Two bytes, big-endian: one page lookup unless they straddle a page boundary. Handlers
// with two one-byte operands fetch them this way too.
inline uint16_t fetch_word() {
    const unsigned at = pc;
    pc = static_cast<uint16_t>(at + 2);
    const uint8_t* const first = &page_byte(read_bases, at);
    if (ZX_UNLIKELY((at & 0x0FFFu) == 0x0FFFu))
        return static_cast<uint16_t>((first[0] << 8) | page_byte(read_bases, (at + 1) & 0xFFFFu));
    return static_cast<uint16_t>((first[0] << 8) | first[1]);
}

// Fetch and dispatch of one instruction: what cpu_step does when no hook is active.
inline void execute_instruction() {
    ++instructions_executed;
    current_opcode = fetch_byte();
    opcode_table[current_opcode]();
}

// ---- Handler builds ----
// Set while a data access may have a hook to run: a breakpoint is defined (the memory-
// breakpoint tests), BRAM is enabled (its bank register may be written) or the
// write-to-ROM message is wanted. update_step_hooks keeps it with step_hooks_active;
// cpu_step refreshes both before it dispatches.
extern bool memory_hooks_active;

// Handler bodies that access data are templates on Hooks, built twice from one source:
// with the hooks of every data access (Hooks = true) and without them. A handler runs
// the build without hooks unless one is on, one well-predicted branch per instruction;
// the build with hooks stays out of line, so that its calls cost the other build no
// saved registers.
template <void (*Body)()>
ZX_NOINLINE void run_out_of_line() {
    Body();
}
template <void (*Hooked)(), void (*Plain)()>
inline void run_handler() {
    if (ZX_UNLIKELY(memory_hooks_active)) run_out_of_line<Hooked>();
    else Plain();
}

// Working register k (0-15) lives in internal RAM at ((PS0 & F8h) + k) & FFh.
inline uint8_t& working_reg(unsigned k) {
    return INTERNAL_RAM[((reg_file[PS0] & 0xF8u) + k) & 0xFFu];
}

// The stack: 16-bit SPH:SPL when SYS bit 6 is set, else SPL in internal RAM page 0.
void stack_push(uint8_t v);
uint8_t stack_pop();
void stack_push_word(uint16_t w);
uint16_t stack_pop_word();

// ---- Internal RAM bytes 00h-FFh: the short space, page 0 and the working registers ----

template <bool Hooks = true>
inline uint8_t short_space_read(uint8_t a) {
    const uint8_t v = INTERNAL_RAM[a];
    if (Hooks && ZX_UNLIKELY(breakpoint_count)) check_mem_read_bp(a, v);
    return v;
}
// A direct internal RAM store: the write-breakpoint test is its only hook.
template <bool Hooks = true>
inline void short_space_write(uint8_t a, uint8_t v) {
    if (Hooks && ZX_UNLIKELY(breakpoint_count)) check_mem_write_bp(a, v);
    INTERNAL_RAM[a] = v;
}

// Stack mode: SYS bit 6 set selects the 16-bit stack pointer SPH:SPL. Costs of the stack
// instructions depend on it.
inline bool stack_mode16() { return (reg_file[SYS] & 0x40) != 0; }
inline uint16_t stack_pointer16() { return static_cast<uint16_t>((reg_file[SPH] << 8) | reg_file[SPL]); }
inline void set_stack_pointer16(uint16_t sp) {
    reg_file[SPH] = static_cast<uint8_t>(sp >> 8);
    reg_file[SPL] = static_cast<uint8_t>(sp);
}

// The same operations in line, by Hooks (see the handler builds above). The stack grows
// downwards and the pointer addresses the last byte pushed. The 8-bit stack lies in
// logical page 0, which is always internal RAM (no MMU window, BRAM or ROM reaches it), so
// its bytes are accessed as the short space, with the same breakpoint tests.
template <bool Hooks>
inline void push_byte(uint8_t v) {
    if (stack_mode16()) {
        const uint16_t at = static_cast<uint16_t>(stack_pointer16() - 1);
        set_stack_pointer16(at);
        cpu_write<Hooks>(at, v);
    } else {
        const uint8_t at = static_cast<uint8_t>(reg_file[SPL] - 1);
        reg_file[SPL] = at;
        short_space_write<Hooks>(at, v);
    }
}

template <bool Hooks>
inline uint8_t pop_byte() {
    if (stack_mode16()) {
        const uint16_t at = stack_pointer16();
        const uint8_t v = cpu_read<Hooks>(at);
        set_stack_pointer16(static_cast<uint16_t>(at + 1));
        return v;
    }
    const uint8_t at = reg_file[SPL];
    const uint8_t v = short_space_read<Hooks>(at);
    reg_file[SPL] = static_cast<uint8_t>(at + 1);
    return v;
}

// A word is pushed as one frame: high byte at the lowered pointer, low byte above it (in
// the 8-bit stack at (SPL + 1) & FFh).
template <bool Hooks>
inline void push_word(uint16_t w) {
    if (stack_mode16()) {
        const uint16_t at = static_cast<uint16_t>(stack_pointer16() - 2);
        set_stack_pointer16(at);
        cpu_write<Hooks>(at, static_cast<uint8_t>(w >> 8));
        cpu_write<Hooks>(static_cast<uint16_t>(at + 1), static_cast<uint8_t>(w));
    } else {
        const uint8_t at = static_cast<uint8_t>(reg_file[SPL] - 2);
        reg_file[SPL] = at;
        short_space_write<Hooks>(at, static_cast<uint8_t>(w >> 8));
        short_space_write<Hooks>(static_cast<uint8_t>(at + 1), static_cast<uint8_t>(w));
    }
}

template <bool Hooks>
inline uint16_t pop_word() {
    uint16_t hi, lo;
    if (stack_mode16()) {
        const uint16_t sp = stack_pointer16();
        hi = cpu_read<Hooks>(sp);
        lo = cpu_read<Hooks>(static_cast<uint16_t>(sp + 1));
        set_stack_pointer16(static_cast<uint16_t>(sp + 2));
    } else {
        const uint8_t sp = reg_file[SPL];
        hi = short_space_read<Hooks>(sp);
        lo = short_space_read<Hooks>(static_cast<uint8_t>(sp + 1));
        reg_file[SPL] = static_cast<uint8_t>(sp + 2);
    }
    return static_cast<uint16_t>((hi << 8) | lo);
}
