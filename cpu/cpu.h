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

// Set while a per-instruction debugger hook may be active: a breakpoint defined, a trace
// file open or a stop requested (break_flag). The debugger refreshes it whenever it changes
// one of them, the emulation loop at every line end; while it is clear the loop runs
// instructions without the hook tests of cpu_step.
extern bool debug_hooks_active;
void update_debug_hooks();
// Requests interrupt source 15 and charges nothing: the fate of every illegal
// opcode and illegal operand form.
void illegal_instruction();

// Every handler ends by charging its cost; the counter is 16 bits and wraps.
inline void add_cycles(unsigned n) { cycle_counter = static_cast<uint16_t>(cycle_counter + n); }

// Instruction fetch: no breakpoint test, pc wraps at 16 bits.
inline uint8_t fetch_byte() {
    const unsigned at = pc;
    pc = static_cast<uint16_t>(at + 1);
    return read_pages[at >> 12][at & 0x0FFFu];
}
inline uint16_t fetch_word() {
    uint16_t hi = fetch_byte();
    return static_cast<uint16_t>((hi << 8) | fetch_byte());
}

// Fetch and dispatch of one instruction: what cpu_step does when no hook is active.
inline void execute_instruction() {
    ++instructions_executed;
    current_opcode = fetch_byte();
    opcode_table[current_opcode]();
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
