// Bit instructions: BCLR and BSET on a register-space byte (A0h-AFh) or a memory byte
// (1Ch, 1Dh), the bit branches BBC and BBS on a register-space byte (80h-8Fh), and the
// bit-flag instructions BMOV, BCMP, BAND, BOR, BXOR that move or combine one bit with
// BF (PS1 bit 1).
#include <cstdint>

#include "cpu/cpu.h"
#include "cpu/flags.h"
#include "cpu/handlers.h"
#include "cpu/operands.h"

namespace {

inline uint8_t bit_mask(unsigned b) { return static_cast<uint8_t>(1u << (b & 7u)); }
inline uint8_t with_bit(uint8_t v, uint8_t mask, bool set) {
    return static_cast<uint8_t>(set ? v | mask : v & ~mask);
}

// BCLR / BSET R(byte 1), #b(opcode & 7)
template <bool Set, bool Hooks>
void bit_R() {
    const uint8_t a = fetch_byte();
    reg_space_write<Hooks>(a, with_bit(reg_space_read<Hooks>(a), bit_mask(current_opcode), Set));
    add_cycles(4);
}

// BCLR / BSET n(rX), #b or FFnnh, #b: byte 1 = 00 XXX bbb, byte 2 = n; X = 0 is FFnnh.
void bit_mem(bool set) {
    const uint8_t b1 = fetch_byte();
    if (b1 & 0xC0u) {
        illegal_instruction();
        return;
    }
    const unsigned x = (b1 >> 3) & 7u;
    const uint8_t mask = bit_mask(b1);
    const uint16_t a = index8_address(x, fetch_byte());
    if (index8_is_direct(x)) {
        cpu_write(a, with_bit(cpu_read(a), mask, set));
        add_cycles(12);
    } else {
        const uint8_t s = static_cast<uint8_t>(a);
        short_space_write(s, with_bit(short_space_read(s), mask, set));
        add_cycles(8);
    }
}

// BBC / BBS R(byte 1), #b(opcode & 7), rel8(byte 2): branch when the bit equals Want.
template <bool Want, bool Hooks>
void bit_branch() {
    const uint8_t v = reg_space_read<Hooks>(fetch_byte());
    const uint8_t d = fetch_byte();
    if (((v & bit_mask(current_opcode)) != 0) == Want) {
        branch_rel8(d);
        add_cycles(10);
    } else {
        add_cycles(6);
    }
}

inline bool bf() { return (reg_file[PS1] & FLAG_BF) != 0; }

// Z, V and BF cleared; BF = result, Z = !result.
inline void set_bf_result(bool result) {
    reg_file[PS1] = static_cast<uint8_t>((reg_file[PS1] & ~(FLAG_Z | FLAG_V | FLAG_BF)) |
                                         (result ? FLAG_BF : FLAG_Z));
}

}  // namespace

void op_A0_A7() { run_handler<bit_R<false, true>, bit_R<false, false>>(); }
void op_A8_AF() { run_handler<bit_R<true, true>, bit_R<true, false>>(); }
void op_1C() { bit_mem(false); }
void op_1D() { bit_mem(true); }
void op_80_87() { run_handler<bit_branch<false, true>, bit_branch<false, false>>(); }
void op_88_8F() { run_handler<bit_branch<true, true>, bit_branch<true, false>>(); }

// Byte 1 = mm 000 bbb, byte 2 = R. mm 00: BMOV BF, R, #b; mm 01: BMOV R, #b, BF.
void op_4E() {
    const uint8_t b1 = fetch_byte();
    if (b1 & 0xB8u) {  // only 00h-07h and 40h-47h are defined
        illegal_instruction();
        return;
    }
    const uint8_t a = fetch_byte();
    const uint8_t mask = bit_mask(b1);
    if (b1 & 0x40u)
        reg_space_write(a, with_bit(reg_space_read(a), mask, bf()));
    else
        set_bf_result(reg_space_read(a) & mask);
    add_cycles(6);
}

// Byte 1 = mm 000 bbb, byte 2 = R: 00 BCMP, 01 BAND, 10 BOR, 11 BXOR, each combining
// bit b of R into the flags; none writes R.
void op_4F() {
    const uint8_t b1 = fetch_byte();
    if (b1 & 0x38u) {
        illegal_instruction();
        return;
    }
    const bool bit = reg_space_read(fetch_byte()) & bit_mask(b1);
    switch (b1 >> 6) {
        case 0:  // BCMP: Z tells whether the bit equals BF; BF itself is kept
            reg_file[PS1] = static_cast<uint8_t>((reg_file[PS1] & ~(FLAG_Z | FLAG_V)) |
                                                 flag_if(bit == bf(), FLAG_Z));
            break;
        case 1: set_bf_result(bf() && bit); break;
        case 2: set_bf_result(bf() || bit); break;
        default: set_bf_result(bf() != bit); break;
    }
    add_cycles(6);
}
