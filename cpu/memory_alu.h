// CMP, ADD, SUB, ADC, SBC, AND, OR, XOR of a working register with a memory byte:
// 20h-27h through an 8-bit pointer (short space or FFnnh), 30h-37h through a pair.
#pragma once
#include "cpu/cpu.h"
#include "cpu/flags.h"
#include "cpu/operands.h"

namespace cpu_ops {
// Costs by mode class: @r, (r)+, n(r), direct, -(r).
constexpr uint8_t cost_ptr8[5] = {7, 8, 8, 10, 9};
constexpr uint8_t cost_ptr16[5] = {8, 13, 15, 11, 13};

// rD is read before the pointer moves and written after it, so a result aimed at the
// pointer register replaces the updated pointer.
template <unsigned Op, Access Hooks, class R>
ZX_ALWAYS_INLINE void alu_ptr8_build(R& cpu) {
    for_each_mode(cpu.fetch_byte(), [&](const uint8_t m) ZX_LAMBDA_INLINE {
        const unsigned d = mode_reg_field(m);
        const uint8_t a = read_working<Hooks>(cpu, d);
        const uint16_t ea = mode8_address<Hooks>(cpu, m);
        const uint8_t b = mode8_read<Hooks>(m, ea);
        mode8_update<Hooks>(cpu, m);
        const uint8_t r = alu8(cpu, Op, a, b);
        if (alu_stores(Op)) write_working<Hooks>(cpu, d, r);
        cpu.add_cycles(cost_ptr8[mode_class(m)]);
    });
}

template <unsigned Op, Access Hooks, class R>
ZX_ALWAYS_INLINE void alu_ptr16_build(R& cpu) {
    for_each_mode(cpu.fetch_byte(), [&](const uint8_t m) ZX_LAMBDA_INLINE {
        const unsigned d = mode_reg_field(m);
        const uint8_t a = read_working<Hooks>(cpu, d);
        const uint16_t ea = mode16_address<Hooks>(cpu, m, 1);
        const uint8_t b = cpu_read<Hooks>(ea);
        mode16_update_after_load<Hooks>(cpu, m, 1, ea);
        const uint8_t r = alu8(cpu, Op, a, b);
        if (alu_stores(Op)) write_working<Hooks>(cpu, d, r);
        cpu.add_cycles(cost_ptr16[mode_class(m)]);
    });
}

ZX_OP(cmp_r_m8) { alu_ptr8_build<0, Hooks>(cpu); }
ZX_OP(add_r_m8) { alu_ptr8_build<1, Hooks>(cpu); }
ZX_OP(sub_r_m8) { alu_ptr8_build<2, Hooks>(cpu); }
ZX_OP(adc_r_m8) { alu_ptr8_build<3, Hooks>(cpu); }
ZX_OP(sbc_r_m8) { alu_ptr8_build<4, Hooks>(cpu); }
ZX_OP(and_r_m8) { alu_ptr8_build<5, Hooks>(cpu); }
ZX_OP(or_r_m8) { alu_ptr8_build<6, Hooks>(cpu); }
ZX_OP(xor_r_m8) { alu_ptr8_build<7, Hooks>(cpu); }
ZX_OP(cmp_r_m16) { alu_ptr16_build<0, Hooks>(cpu); }
ZX_OP(add_r_m16) { alu_ptr16_build<1, Hooks>(cpu); }
ZX_OP(sub_r_m16) { alu_ptr16_build<2, Hooks>(cpu); }
ZX_OP(adc_r_m16) { alu_ptr16_build<3, Hooks>(cpu); }
ZX_OP(sbc_r_m16) { alu_ptr16_build<4, Hooks>(cpu); }
ZX_OP(and_r_m16) { alu_ptr16_build<5, Hooks>(cpu); }
ZX_OP(or_r_m16) { alu_ptr16_build<6, Hooks>(cpu); }
ZX_OP(xor_r_m16) { alu_ptr16_build<7, Hooks>(cpu); }

}  // namespace cpu_ops
