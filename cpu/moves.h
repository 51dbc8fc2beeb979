// Register moves, immediate loads, the masked move MOVM, word moves, the store of an
// immediate through an 8-bit-pointer mode, and the word stack operations PUSHW, POPW.
// None of them changes a flag.
#pragma once
#include <cstdint>

#include "cpu/cpu.h"
#include "cpu/operands.h"

namespace cpu_ops {
// MOV memory, #n by addressing-mode class (ModeClass order).
constexpr uint8_t MOV_MEM_IMM_CYCLES[5] = {6, 7, 8, 11, 7};

// MOVM: R = (R & m) | source; the source is not masked.
template <Access A, class R>
ZX_ALWAYS_INLINE void movm(R& cpu, uint8_t dst, uint8_t d, uint8_t m, uint8_t s) {
    reg_space_write<A>(cpu, dst, static_cast<uint8_t>((d & m) | s));
}

// MOV R(byte 2), R(byte 1)
ZX_OP(mov_reg_reg) {
    const uint8_t v = reg_space_read<Hooks>(cpu, cpu.fetch_byte());
    reg_space_write<Hooks>(cpu, cpu.fetch_byte(), v);
    cpu.add_cycles(6);
}

// MOV R(byte 2), #n(byte 1)
ZX_OP(mov_reg_imm) {
    const uint8_t n = cpu.fetch_byte();
    reg_space_write<Hooks>(cpu, cpu.fetch_byte(), n);
    cpu.add_cycles(6);
}

// MOV r(opcode & 7), R(byte 1)
ZX_OP(mov_r_reg) {
    write_working<Hooks>(cpu, op & 7u, reg_space_read<Hooks>(cpu, cpu.fetch_byte()));
    cpu.add_cycles(4);
}

// MOV R(byte 1), r(opcode & 7)
ZX_OP(mov_reg_r) {
    const uint8_t a = cpu.fetch_byte();
    reg_space_write<Hooks>(cpu, a, read_working<Hooks>(cpu, op & 7u));
    cpu.add_cycles(4);
}

// MOV r(opcode & 7), #n
ZX_OP(mov_r_imm) {
    write_working<Hooks>(cpu, op & 7u, cpu.fetch_byte());
    cpu.add_cycles(4);
}

// MOVW rr(opcode & 7), #nnnn: the pair's two working registers, written directly.
ZX_OP(movw_rr_imm) {
    write_pair<Hooks>(cpu, op & 7u, cpu.fetch_word());
    cpu.add_cycles(6);
}

// MOV p, #n: p is IE0, IE1, IR0, IR1 or P0-P3, written with its side effects.
ZX_OP(mov_p_imm) {
    const uint8_t n = cpu.fetch_byte();
    cpu.leave();
    write_reg(static_cast<uint8_t>(0x10u + (op & 7u)), n);
    cpu.enter();
    cpu.add_cycles(4);
}

// MOVM R(byte 1), #m(byte 2), R(byte 3): the destination is read before the source.
ZX_OP(movm_reg_reg) {
    constexpr Access A = at_least_hooked(Hooks);
    const uint8_t dst = cpu.fetch_byte();
    const uint8_t d = reg_space_read<A>(cpu, dst);
    const uint8_t m = cpu.fetch_byte();
    movm<A>(cpu, dst, d, m, reg_space_read<A>(cpu, cpu.fetch_byte()));
    cpu.add_cycles(9);
}

// MOVM R(byte 1), #m(byte 2), #n(byte 3)
ZX_OP(movm_reg_imm) {
    constexpr Access A = at_least_hooked(Hooks);
    const uint8_t dst = cpu.fetch_byte();
    const uint8_t d = reg_space_read<A>(cpu, dst);
    const uint8_t m = cpu.fetch_byte();
    movm<A>(cpu, dst, d, m, cpu.fetch_byte());
    cpu.add_cycles(8);
}

// MOVW RR(byte 2), RR(byte 1)
ZX_OP(movw_reg_reg) {
    constexpr Access A = at_least_hooked(Hooks);
    const uint16_t w = reg_word_read<A>(cpu, cpu.fetch_byte());
    reg_word_write<A>(cpu, cpu.fetch_byte(), w);
    cpu.add_cycles(8);
}

// MOVW RR(byte 1), #nnnn(bytes 2-3)
ZX_OP(movw_reg_imm) {
    constexpr Access A = at_least_hooked(Hooks);
    const uint8_t dst = cpu.fetch_byte();
    reg_word_write<A>(cpu, dst, cpu.fetch_word());
    cpu.add_cycles(9);
}

// MOV 8-bit-pointer mode, #n: mode byte mm 000 sss, the index byte in mode 10, then #n.
// A post-increment comes after the store, a pre-decrement before it.
ZX_OP(mov_m8_imm) {
    const uint8_t mode_byte = cpu.fetch_byte();
    if (mode_byte & 0x38u) {
        illegal_instruction(cpu);
        return;
    }
    constexpr Access A = at_least_hooked(Hooks);
    for_each_mode(mode_byte, [&](const uint8_t m) ZX_LAMBDA_INLINE {
        const uint16_t a = mode8_address<A>(cpu, m);
        mode8_write<A>(m, a, cpu.fetch_byte());
        mode8_update<A>(cpu, m);
        cpu.add_cycles(MOV_MEM_IMM_CYCLES[mode_class(m)]);
    });
}

// PUSHW RR(byte 1): 9 cycles with the 8-bit stack, 12 with the 16-bit stack.
ZX_OP(pushw) {
    constexpr Access A = at_least_hooked(Hooks);
    const uint16_t w = reg_word_read<A>(cpu, cpu.fetch_byte());
    const bool m16 = stack_mode16();
    if (logged(Hooks))
        push_word<A>(w);
    else
        stack_push_word(w);
    cpu.add_cycles(m16 ? 12 : 9);
}

// POPW RR(byte 1): the stack pointer is raised before RR is written, so POPW SPH
// leaves the popped word in the stack pointer. 13 cycles (8-bit stack) or 12.
ZX_OP(popw) {
    constexpr Access A = at_least_hooked(Hooks);
    const uint8_t dst = cpu.fetch_byte();
    const bool m16 = stack_mode16();
    const uint16_t from = logged(Hooks) ? stack_top() : 0;
    reg_word_write<A>(cpu, dst, logged(Hooks) ? pop_word<A>() : stack_pop_word());
    cpu.add_cycles(m16 ? 12 : 13);
    report_pop<Hooks>(cpu, from);
}

}  // namespace cpu_ops
