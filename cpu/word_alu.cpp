// Word arithmetic on register-space words (INCW, DECW and CMPW ADDW SUBW ADCW SBCW ANDW
// ORW XORW by opcode & 7), the 8 x 8-bit multiplication MULT and the 16 / 8-bit DIV.
// A word RR is the byte at RR (high) and the byte at (RR + 1) & FFh (low).
#include <cstdint>

#include "cpu/cpu.h"
#include "cpu/flags.h"
#include "cpu/handlers.h"
#include "cpu/operands.h"

namespace {

// CMPW 9 cycles, the arithmetic 10, the logic 14 between words or 13 with an immediate.
constexpr unsigned word_op_cycles(unsigned op, bool immediate) {
    return op == 0 ? 9 : op <= 4 ? 10 : immediate ? 13 : 14;
}

// word op RR(byte 2), RR(byte 1): the source word is read first.
template <unsigned OP, bool Hooks>
void word_RR_RR_build() {
    const uint16_t b = reg_word_read<Hooks>(fetch_byte());
    reg_word_modify<Hooks>(fetch_byte(), alu_stores(OP), [b](uint16_t a) { return alu16(OP, a, b); });
    add_cycles(word_op_cycles(OP, false));
}

// word op RR(byte 1), #nnnn(bytes 2-3).
template <unsigned OP, bool Hooks>
void word_RR_imm_build() {
    const uint8_t dst = fetch_byte();
    const uint16_t n = fetch_word();
    reg_word_modify<Hooks>(dst, alu_stores(OP), [n](uint16_t a) { return alu16(OP, a, n); });
    add_cycles(word_op_cycles(OP, true));
}

template <unsigned OP>
void word_RR_RR() { run_handler<word_RR_RR_build<OP, true>, word_RR_RR_build<OP, false>>(); }
template <unsigned OP>
void word_RR_imm() { run_handler<word_RR_imm_build<OP, true>, word_RR_imm_build<OP, false>>(); }

// INCW, DECW RR(byte 1).
template <bool Increment, bool Hooks>
void step_word() {
    reg_word_modify<Hooks>(fetch_byte(), true, [](uint16_t w) { return Increment ? inc16_flags(w) : dec16_flags(w); });
    add_cycles(8);
}

// Z and V cleared, Z then set from the value (C, S, D, H, BF, I kept): MULT and DIV.
inline void clear_zv() { reg_file[PS1] &= static_cast<uint8_t>(~(FLAG_Z | FLAG_V)); }
inline void set_z_if(bool zero) {
    if (zero) reg_file[PS1] |= FLAG_Z;
}

// MULT RR(byte 2), multiplier: the multiplicand is the low byte of RR; the high byte is
// read too (its read side effects happen) and then ignored.
void multiply(uint8_t multiplier) {
    const uint8_t rr = fetch_byte();
    const uint16_t p = static_cast<uint16_t>((reg_word_read(rr) & 0xFFu) * multiplier);
    reg_word_write(rr, p);
    clear_zv();
    set_z_if(p == 0);
    add_cycles(24);
}

// DIV of n by d into RR(dst): Z and V cleared; a zero divisor sets V and stores nothing
// (the full cost is charged all the same). Otherwise the quotient goes into RR(dst), the
// DIV RR, RR form then stores the remainder and the divisor into its divisor pair
// (remainder_pair >= 0), and Z is set last.
void divide(uint8_t dst, uint16_t n, uint8_t d, int remainder_pair) {
    clear_zv();
    if (d == 0) {
        reg_file[PS1] |= FLAG_V;
        return;
    }
    const uint16_t q = static_cast<uint16_t>(n / d);
    reg_word_write(dst, q);
    if (remainder_pair >= 0)
        reg_word_write(static_cast<uint8_t>(remainder_pair), static_cast<uint16_t>(((n % d) << 8) | d));
    set_z_if(q == 0);
}

}  // namespace

void op_18() { run_handler<step_word<true, true>, step_word<true, false>>(); }
void op_19() { run_handler<step_word<false, true>, step_word<false, false>>(); }

void op_60() { word_RR_RR<0>(); }
void op_61() { word_RR_RR<1>(); }
void op_62() { word_RR_RR<2>(); }
void op_63() { word_RR_RR<3>(); }
void op_64() { word_RR_RR<4>(); }
void op_65() { word_RR_RR<5>(); }
void op_66() { word_RR_RR<6>(); }
void op_67() { word_RR_RR<7>(); }

void op_68() { word_RR_imm<0>(); }
void op_69() { word_RR_imm<1>(); }
void op_6A() { word_RR_imm<2>(); }
void op_6B() { word_RR_imm<3>(); }
void op_6C() { word_RR_imm<4>(); }
void op_6D() { word_RR_imm<5>(); }
void op_6E() { word_RR_imm<6>(); }
void op_6F() { word_RR_imm<7>(); }

// MULT RR(byte 2), R(byte 1)
void op_4C() { multiply(reg_space_read(fetch_byte())); }
// MULT RR(byte 2), #n(byte 1)
void op_4D() { multiply(fetch_byte()); }

// DIV RR(byte 2), RR(byte 1): the divisor is the low byte of the pair at RR(byte 1),
// which afterwards holds the remainder in its high byte and the divisor in its low byte.
void op_5C() {
    const uint8_t src = fetch_byte();
    const uint8_t d = static_cast<uint8_t>(reg_word_read(src));
    const uint8_t dst = fetch_byte();
    divide(dst, reg_word_read(dst), d, src);
    add_cycles(47);
}

// DIV RR(byte 2), #n(byte 1): the remainder is discarded.
void op_5D() {
    const uint8_t d = fetch_byte();
    const uint8_t dst = fetch_byte();
    divide(dst, reg_word_read(dst), d, -1);
    add_cycles(44);
}
