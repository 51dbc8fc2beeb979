// Stub until the instruction cycle is written.
#include "cpu/cpu.h"
uint16_t pc, cycle_counter;
uint8_t halt_state, current_opcode;
void cpu_step() {}
void illegal_instruction() {}
void stack_push(uint8_t) {}
uint8_t stack_pop() { return 0; }
void stack_push_word(uint16_t) {}
uint16_t stack_pop_word() { return 0; }
