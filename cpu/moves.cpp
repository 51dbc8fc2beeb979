// Register moves, immediate loads, the masked move MOVM, word moves, the store of an
// immediate through an 8-bit-pointer mode, and the word stack operations PUSHW, POPW.
// None of them changes a flag.
#include <cstdint>

#include "cpu/cpu.h"
#include "cpu/handlers.h"
#include "cpu/operands.h"

namespace {

// MOV memory, #n by addressing-mode class (ModeClass order).
constexpr uint8_t MOV_MEM_IMM_CYCLES[5] = {6, 7, 8, 11, 7};

// MOVM: R = (R & m) | source; the source is not masked.
inline void movm(uint8_t dst, uint8_t d, uint8_t m, uint8_t s) {
    reg_space_write(dst, static_cast<uint8_t>((d & m) | s));
}

// MOV R(byte 2), R(byte 1)
template <bool Hooks>
void mov_R_R() {
    const uint8_t v = reg_space_read<Hooks>(fetch_byte());
    reg_space_write<Hooks>(fetch_byte(), v);
    add_cycles(6);
}

// MOV R(byte 2), #n(byte 1)
template <bool Hooks>
void mov_R_imm() {
    const uint8_t n = fetch_byte();
    reg_space_write<Hooks>(fetch_byte(), n);
    add_cycles(6);
}

// MOV r, R(byte 1)
template <bool Hooks>
void mov_r_R() {
    write_working<Hooks>(current_opcode & 7u, reg_space_read<Hooks>(fetch_byte()));
    add_cycles(4);
}

// MOV R(byte 1), r
template <bool Hooks>
void mov_R_r() {
    const uint8_t a = fetch_byte();
    reg_space_write<Hooks>(a, read_working<Hooks>(current_opcode & 7u));
    add_cycles(4);
}

// MOV r, #n
template <bool Hooks>
void mov_r_imm() {
    write_working<Hooks>(current_opcode & 7u, fetch_byte());
    add_cycles(4);
}

// MOVW rr, #nnnn: the pair's two working registers, written directly.
template <bool Hooks>
void movw_rr_imm() {
    write_pair<Hooks>(current_opcode & 7u, fetch_word());
    add_cycles(6);
}

}  // namespace

void op_48() { run_handler<mov_R_R<true>, mov_R_R<false>>(); }
void op_58() { run_handler<mov_R_imm<true>, mov_R_imm<false>>(); }
void op_B0_B7() { run_handler<mov_r_R<true>, mov_r_R<false>>(); }
void op_B8_BF() { run_handler<mov_R_r<true>, mov_R_r<false>>(); }
void op_C0_C7() { run_handler<mov_r_imm<true>, mov_r_imm<false>>(); }
void op_78_7F() { run_handler<movw_rr_imm<true>, movw_rr_imm<false>>(); }

// MOV p, #n: p is IE0, IE1, IR0, IR1 or P0-P3, written with its side effects.
void op_C8_CF() {
    write_reg(static_cast<uint8_t>(0x10u + (current_opcode & 7u)), fetch_byte());
    add_cycles(4);
}

// MOVM R(byte 1), #m(byte 2), R(byte 3): the destination is read before the source.
void op_5E() {
    const uint8_t dst = fetch_byte();
    const uint8_t d = reg_space_read(dst);
    const uint8_t m = fetch_byte();
    movm(dst, d, m, reg_space_read(fetch_byte()));
    add_cycles(9);
}

// MOVM R(byte 1), #m(byte 2), #n(byte 3)
void op_5F() {
    const uint8_t dst = fetch_byte();
    const uint8_t d = reg_space_read(dst);
    const uint8_t m = fetch_byte();
    movm(dst, d, m, fetch_byte());
    add_cycles(8);
}

// MOVW RR(byte 2), RR(byte 1)
void op_4A() {
    const uint16_t w = reg_word_read(fetch_byte());
    reg_word_write(fetch_byte(), w);
    add_cycles(8);
}

// MOVW RR(byte 1), #nnnn(bytes 2-3)
void op_4B() {
    const uint8_t dst = fetch_byte();
    reg_word_write(dst, fetch_word());
    add_cycles(9);
}

// MOV 8-bit-pointer mode, #n: mode byte mm 000 sss, the index byte in mode 10, then #n.
// A post-increment comes after the store, a pre-decrement before it.
void op_5B() {
    const uint8_t m = fetch_byte();
    if (m & 0x38u) {
        illegal_instruction();
        return;
    }
    const uint16_t a = mode8_address(m);
    mode8_write(m, a, fetch_byte());
    mode8_update(m);
    add_cycles(MOV_MEM_IMM_CYCLES[mode_class(m)]);
}

// PUSHW RR(byte 1): 9 cycles with the 8-bit stack, 12 with the 16-bit stack.
void op_1E() {
    const uint16_t w = reg_word_read(fetch_byte());
    const bool m16 = stack_mode16();
    stack_push_word(w);
    add_cycles(m16 ? 12 : 9);
}

// POPW RR(byte 1): the stack pointer is raised before RR is written, so POPW SPH
// leaves the popped word in the stack pointer. 13 cycles (8-bit stack) or 12.
void op_1F() {
    const uint8_t dst = fetch_byte();
    const bool m16 = stack_mode16();
    reg_word_write(dst, stack_pop_word());
    add_cycles(m16 ? 12 : 13);
}
