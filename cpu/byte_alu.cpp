// Two-operand byte arithmetic and logic: CMP ADD SUB ADC SBC AND OR XOR (opcode & 7)
// between working registers (10h-17h), register-space bytes (40h-47h), a register-space
// byte and an immediate (50h-57h), and CMP of a memory byte with an immediate (5Ah).
#include <cstdint>

#include "cpu/cpu.h"
#include "cpu/flags.h"
#include "cpu/handlers.h"
#include "cpu/operands.h"

namespace {

// ALU r, r: byte 1 = 00 ddd sss.
template <unsigned OP, bool Hooks>
void alu_r_r_build() {
    const uint8_t b1 = fetch_byte();
    if (b1 > 0x3F) {
        illegal_instruction();
        return;
    }
    const unsigned d = b1 >> 3;
    const uint8_t a = read_working<Hooks>(d);
    const uint8_t r = alu8(OP, a, read_working<Hooks>(b1 & 7u));
    if (alu_stores(OP)) write_working<Hooks>(d, r);
    add_cycles(5);
}

// ALU R(byte 2), R(byte 1): the source is read before the destination.
template <unsigned OP, bool Hooks>
void alu_R_R_build() {
    const uint8_t b = reg_space_read<Hooks>(fetch_byte());
    const uint8_t dst = fetch_byte();
    const uint8_t r = alu8(OP, reg_space_read<Hooks>(dst), b);
    if (alu_stores(OP)) reg_space_write<Hooks>(dst, r);
    add_cycles(6);
}

// ALU R(byte 2), #n(byte 1).
template <unsigned OP, bool Hooks>
void alu_R_imm_build() {
    const uint8_t n = fetch_byte();
    const uint8_t dst = fetch_byte();
    const uint8_t r = alu8(OP, reg_space_read<Hooks>(dst), n);
    if (alu_stores(OP)) reg_space_write<Hooks>(dst, r);
    add_cycles(6);
}

template <unsigned OP>
void alu_r_r() { run_handler<alu_r_r_build<OP, true>, alu_r_r_build<OP, false>>(); }
template <unsigned OP>
void alu_R_R() { run_handler<alu_R_R_build<OP, true>, alu_R_R_build<OP, false>>(); }
template <unsigned OP>
void alu_R_imm() { run_handler<alu_R_imm_build<OP, true>, alu_R_imm_build<OP, false>>(); }

// Cycles of CMP memory, #n by addressing-mode class (ModeClass order).
constexpr uint8_t CMP_MEM_CYCLES[5] = {7, 8, 9, 12, 8};

// CMP 8-bit-pointer mode, #n: mode byte mm 000 sss, the index byte in mode 10, then #n.
template <bool Hooks>
void cmp_mem_imm() {
    const uint8_t m = fetch_byte();
    if (m & 0x38u) {
        illegal_instruction();
        return;
    }
    // The instruction's bytes come first (the index byte of mode 10, then #n); a
    // pre-decrement writes its pointer back only after #n is fetched.
    uint16_t a;
    uint8_t n;
    if ((m >> 6) == 2) {
        a = mode8_address<Hooks>(m);
        n = fetch_byte();
    } else {
        n = fetch_byte();
        a = mode8_address<Hooks>(m);
    }
    const uint8_t v = mode8_read<Hooks>(m, a);
    mode8_update<Hooks>(m);
    cmp8_flags(v, n);
    add_cycles(CMP_MEM_CYCLES[mode_class(m)]);
}

}  // namespace

void op_10() { alu_r_r<0>(); }
void op_11() { alu_r_r<1>(); }
void op_12() { alu_r_r<2>(); }
void op_13() { alu_r_r<3>(); }
void op_14() { alu_r_r<4>(); }
void op_15() { alu_r_r<5>(); }
void op_16() { alu_r_r<6>(); }
void op_17() { alu_r_r<7>(); }

void op_40() { alu_R_R<0>(); }
void op_41() { alu_R_R<1>(); }
void op_42() { alu_R_R<2>(); }
void op_43() { alu_R_R<3>(); }
void op_44() { alu_R_R<4>(); }
void op_45() { alu_R_R<5>(); }
void op_46() { alu_R_R<6>(); }
void op_47() { alu_R_R<7>(); }

void op_50() { alu_R_imm<0>(); }
void op_51() { alu_R_imm<1>(); }
void op_52() { alu_R_imm<2>(); }
void op_53() { alu_R_imm<3>(); }
void op_54() { alu_R_imm<4>(); }
void op_55() { alu_R_imm<5>(); }
void op_56() { alu_R_imm<6>(); }
void op_57() { alu_R_imm<7>(); }

void op_5A() { run_handler<cmp_mem_imm<true>, cmp_mem_imm<false>>(); }
