// Two-operand byte arithmetic and logic: CMP ADD SUB ADC SBC AND OR XOR (opcode & 7)
// between working registers (10h-17h), register-space bytes (40h-47h), a register-space
// byte and an immediate (50h-57h), and CMP of a memory byte with an immediate (5Ah).
#pragma once
#include <cstdint>

#include "cpu/cpu.h"
#include "cpu/flags.h"
#include "cpu/operands.h"

namespace cpu_ops {
// ALU r, r: byte 1 = 00 ddd sss.
template <unsigned OP, Access Hooks, class R>
ZX_ALWAYS_INLINE void alu_r_r_build(R& cpu) {
    const uint8_t b1 = cpu.fetch_byte();
    if (b1 > 0x3F) {
        illegal_instruction(cpu);
        return;
    }
    const unsigned d = b1 >> 3;
    const uint8_t a = read_working<Hooks>(cpu, d);
    const uint8_t r = alu8(cpu, OP, a, read_working<Hooks>(cpu, b1 & 7u));
    if (alu_stores(OP)) write_working<Hooks>(cpu, d, r);
    cpu.add_cycles(5);
}

// ALU R(byte 2), R(byte 1): the source is read before the destination.
template <unsigned OP, Access Hooks, class R>
ZX_ALWAYS_INLINE void alu_R_R_build(R& cpu) {
    const uint8_t b = reg_space_read<Hooks>(cpu, cpu.fetch_byte());
    const uint8_t dst = cpu.fetch_byte();
    const uint8_t r = alu8(cpu, OP, reg_space_read<Hooks>(cpu, dst), b);
    if (alu_stores(OP)) reg_space_write<Hooks>(cpu, dst, r);
    cpu.add_cycles(6);
}

// ALU R(byte 2), #n(byte 1).
template <unsigned OP, Access Hooks, class R>
ZX_ALWAYS_INLINE void alu_R_imm_build(R& cpu) {
    const uint8_t n = cpu.fetch_byte();
    const uint8_t dst = cpu.fetch_byte();
    const uint8_t r = alu8(cpu, OP, reg_space_read<Hooks>(cpu, dst), n);
    if (alu_stores(OP)) reg_space_write<Hooks>(cpu, dst, r);
    cpu.add_cycles(6);
}

// Cycles of CMP memory, #n by addressing-mode class (ModeClass order).
constexpr uint8_t CMP_MEM_CYCLES[5] = {7, 8, 9, 12, 8};

// CMP 8-bit-pointer mode, #n: mode byte mm 000 sss, the index byte in mode 10, then #n.
template <Access Hooks, class R>
ZX_ALWAYS_INLINE void cmp_mem_imm(R& cpu) {
    const uint8_t mode_byte = cpu.fetch_byte();
    if (mode_byte & 0x38u) {
        illegal_instruction(cpu);
        return;
    }
    for_each_mode(mode_byte, [&](const uint8_t m) ZX_LAMBDA_INLINE {
        // The instruction's bytes come first (the index byte of mode 10, then #n); a
        // pre-decrement writes its pointer back only after #n is fetched.
        uint16_t a;
        uint8_t n;
        if ((m >> 6) == 2) {
            a = mode8_address<Hooks>(cpu, m);
            n = cpu.fetch_byte();
        } else {
            n = cpu.fetch_byte();
            a = mode8_address<Hooks>(cpu, m);
        }
        const uint8_t v = mode8_read<Hooks>(m, a);
        mode8_update<Hooks>(cpu, m);
        cmp8_flags(cpu, v, n);
        cpu.add_cycles(CMP_MEM_CYCLES[mode_class(m)]);
    });
}

ZX_OP(cmp_r_r) { alu_r_r_build<0, Hooks>(cpu); }
ZX_OP(add_r_r) { alu_r_r_build<1, Hooks>(cpu); }
ZX_OP(sub_r_r) { alu_r_r_build<2, Hooks>(cpu); }
ZX_OP(adc_r_r) { alu_r_r_build<3, Hooks>(cpu); }
ZX_OP(sbc_r_r) { alu_r_r_build<4, Hooks>(cpu); }
ZX_OP(and_r_r) { alu_r_r_build<5, Hooks>(cpu); }
ZX_OP(or_r_r) { alu_r_r_build<6, Hooks>(cpu); }
ZX_OP(xor_r_r) { alu_r_r_build<7, Hooks>(cpu); }

ZX_OP(cmp_reg_reg) { alu_R_R_build<0, Hooks>(cpu); }
ZX_OP(add_reg_reg) { alu_R_R_build<1, Hooks>(cpu); }
ZX_OP(sub_reg_reg) { alu_R_R_build<2, Hooks>(cpu); }
ZX_OP(adc_reg_reg) { alu_R_R_build<3, Hooks>(cpu); }
ZX_OP(sbc_reg_reg) { alu_R_R_build<4, Hooks>(cpu); }
ZX_OP(and_reg_reg) { alu_R_R_build<5, Hooks>(cpu); }
ZX_OP(or_reg_reg) { alu_R_R_build<6, Hooks>(cpu); }
ZX_OP(xor_reg_reg) { alu_R_R_build<7, Hooks>(cpu); }

ZX_OP(cmp_reg_imm) { alu_R_imm_build<0, Hooks>(cpu); }
ZX_OP(add_reg_imm) { alu_R_imm_build<1, Hooks>(cpu); }
ZX_OP(sub_reg_imm) { alu_R_imm_build<2, Hooks>(cpu); }
ZX_OP(adc_reg_imm) { alu_R_imm_build<3, Hooks>(cpu); }
ZX_OP(sbc_reg_imm) { alu_R_imm_build<4, Hooks>(cpu); }
ZX_OP(and_reg_imm) { alu_R_imm_build<5, Hooks>(cpu); }
ZX_OP(or_reg_imm) { alu_R_imm_build<6, Hooks>(cpu); }
ZX_OP(xor_reg_imm) { alu_R_imm_build<7, Hooks>(cpu); }

ZX_OP(cmp_m8_imm) { cmp_mem_imm<Hooks>(cpu); }

}  // namespace cpu_ops
