// Word arithmetic on register-space words (INCW, DECW and CMPW ADDW SUBW ADCW SBCW ANDW
// ORW XORW by opcode & 7), the 8 x 8-bit multiplication MULT and the 16 / 8-bit DIV.
// A word RR is the byte at RR (high) and the byte at (RR + 1) & FFh (low).
#pragma once
#include <cstdint>

#include "cpu/cpu.h"
#include "cpu/flags.h"
#include "cpu/operands.h"

namespace cpu_ops {
// CMPW 9 cycles, the arithmetic 10, the logic 14 between words or 13 with an immediate.
constexpr unsigned word_op_cycles(unsigned op, bool immediate) {
    return op == 0 ? 9 : op <= 4 ? 10 : immediate ? 13 : 14;
}

// word op RR(byte 2), RR(byte 1): the source word is read first.
template <unsigned OP, Access Hooks, class R>
ZX_ALWAYS_INLINE void word_RR_RR_build(R& cpu) {
    const uint16_t b = reg_word_read<Hooks>(cpu, cpu.fetch_byte());
    reg_word_modify<Hooks>(cpu, cpu.fetch_byte(), alu_stores(OP),
                           [&cpu, b](uint16_t a) ZX_LAMBDA_INLINE { return alu16(cpu, OP, a, b); });
    cpu.add_cycles(word_op_cycles(OP, false));
}

// word op RR(byte 1), #nnnn(bytes 2-3).
template <unsigned OP, Access Hooks, class R>
ZX_ALWAYS_INLINE void word_RR_imm_build(R& cpu) {
    const uint8_t dst = cpu.fetch_byte();
    const uint16_t n = cpu.fetch_word();
    reg_word_modify<Hooks>(cpu, dst, alu_stores(OP),
                           [&cpu, n](uint16_t a) ZX_LAMBDA_INLINE { return alu16(cpu, OP, a, n); });
    cpu.add_cycles(word_op_cycles(OP, true));
}

// INCW, DECW RR(byte 1).
template <bool Increment, Access Hooks, class R>
ZX_ALWAYS_INLINE void step_word(R& cpu) {
    reg_word_modify<Hooks>(cpu, cpu.fetch_byte(), true,
                           [&cpu](uint16_t w) ZX_LAMBDA_INLINE {
                               return Increment ? inc16_flags(cpu, w) : dec16_flags(cpu, w);
                           });
    cpu.add_cycles(8);
}

// Z and V cleared, Z then set from the value (C, S, D, H, BF, I kept): MULT and DIV.
template <class R>
ZX_ALWAYS_INLINE void clear_zv(R& cpu) { cpu.flags() &= static_cast<uint8_t>(~(FLAG_Z | FLAG_V)); }
template <class R>
ZX_ALWAYS_INLINE void set_z_if(R& cpu, bool zero) {
    if (zero) cpu.flags() |= FLAG_Z;
}

// MULT RR(byte 2), multiplier: the multiplicand is the low byte of RR; the high byte is
// read too (its read side effects happen) and then ignored.
template <Access A, class R>
ZX_ALWAYS_INLINE void multiply(R& cpu, uint8_t multiplier) {
    const uint8_t rr = cpu.fetch_byte();
    const uint16_t p = static_cast<uint16_t>((reg_word_read<A>(cpu, rr) & 0xFFu) * multiplier);
    reg_word_write<A>(cpu, rr, p);
    clear_zv(cpu);
    set_z_if(cpu, p == 0);
    cpu.add_cycles(24);
}

// DIV of n by d into RR(dst): Z and V cleared; a zero divisor sets V and stores nothing
// (the full cost is charged all the same). Otherwise the quotient goes into RR(dst), the
// DIV RR, RR form then stores the remainder and the divisor into its divisor pair
// (remainder_pair >= 0), and Z is set last.
template <Access A, class R>
ZX_ALWAYS_INLINE void divide(R& cpu, uint8_t dst, uint16_t n, uint8_t d, int remainder_pair) {
    clear_zv(cpu);
    if (d == 0) {
        cpu.flags() |= FLAG_V;
        return;
    }
    const uint16_t q = static_cast<uint16_t>(n / d);
    reg_word_write<A>(cpu, dst, q);
    if (remainder_pair >= 0)
        reg_word_write<A>(cpu, static_cast<uint8_t>(remainder_pair), static_cast<uint16_t>(((n % d) << 8) | d));
    set_z_if(cpu, q == 0);
}

ZX_OP(incw) { step_word<true, Hooks>(cpu); }
ZX_OP(decw) { step_word<false, Hooks>(cpu); }

ZX_OP(cmpw_reg_reg) { word_RR_RR_build<0, Hooks>(cpu); }
ZX_OP(addw_reg_reg) { word_RR_RR_build<1, Hooks>(cpu); }
ZX_OP(subw_reg_reg) { word_RR_RR_build<2, Hooks>(cpu); }
ZX_OP(adcw_reg_reg) { word_RR_RR_build<3, Hooks>(cpu); }
ZX_OP(sbcw_reg_reg) { word_RR_RR_build<4, Hooks>(cpu); }
ZX_OP(andw_reg_reg) { word_RR_RR_build<5, Hooks>(cpu); }
ZX_OP(orw_reg_reg) { word_RR_RR_build<6, Hooks>(cpu); }
ZX_OP(xorw_reg_reg) { word_RR_RR_build<7, Hooks>(cpu); }

ZX_OP(cmpw_reg_imm) { word_RR_imm_build<0, Hooks>(cpu); }
ZX_OP(addw_reg_imm) { word_RR_imm_build<1, Hooks>(cpu); }
ZX_OP(subw_reg_imm) { word_RR_imm_build<2, Hooks>(cpu); }
ZX_OP(adcw_reg_imm) { word_RR_imm_build<3, Hooks>(cpu); }
ZX_OP(sbcw_reg_imm) { word_RR_imm_build<4, Hooks>(cpu); }
ZX_OP(andw_reg_imm) { word_RR_imm_build<5, Hooks>(cpu); }
ZX_OP(orw_reg_imm) { word_RR_imm_build<6, Hooks>(cpu); }
ZX_OP(xorw_reg_imm) { word_RR_imm_build<7, Hooks>(cpu); }

// MULT RR(byte 2), R(byte 1)
ZX_OP(mult_reg_reg) {
    constexpr Access A = at_least_hooked(Hooks);
    multiply<A>(cpu, reg_space_read<A>(cpu, cpu.fetch_byte()));
}
// MULT RR(byte 2), #n(byte 1)
ZX_OP(mult_reg_imm) { multiply<at_least_hooked(Hooks)>(cpu, cpu.fetch_byte()); }

// DIV RR(byte 2), RR(byte 1): the divisor is the low byte of the pair at RR(byte 1),
// which afterwards holds the remainder in its high byte and the divisor in its low byte.
ZX_OP(div_reg_reg) {
    constexpr Access A = at_least_hooked(Hooks);
    const uint8_t src = cpu.fetch_byte();
    const uint8_t d = static_cast<uint8_t>(reg_word_read<A>(cpu, src));
    const uint8_t dst = cpu.fetch_byte();
    divide<A>(cpu, dst, reg_word_read<A>(cpu, dst), d, src);
    cpu.add_cycles(47);
}

// DIV RR(byte 2), #n(byte 1): the remainder is discarded.
ZX_OP(div_reg_imm) {
    constexpr Access A = at_least_hooked(Hooks);
    const uint8_t d = cpu.fetch_byte();
    const uint8_t dst = cpu.fetch_byte();
    divide<A>(cpu, dst, reg_word_read<A>(cpu, dst), d, -1);
    cpu.add_cycles(44);
}

}  // namespace cpu_ops
