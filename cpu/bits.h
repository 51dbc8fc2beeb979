// Bit instructions: BCLR and BSET on a register-space byte (A0h-AFh) or a memory byte
// (1Ch, 1Dh), the bit branches BBC and BBS on a register-space byte (80h-8Fh), and the
// bit-flag instructions BMOV, BCMP, BAND, BOR, BXOR that move or combine one bit with
// BF (PS1 bit 1).
#pragma once
#include <cstdint>

#include "cpu/cpu.h"
#include "cpu/flags.h"
#include "cpu/operands.h"

namespace cpu_ops {
ZX_ALWAYS_INLINE uint8_t bit_mask(unsigned b) { return static_cast<uint8_t>(1u << (b & 7u)); }
ZX_ALWAYS_INLINE uint8_t with_bit(uint8_t v, uint8_t mask, bool set) {
    return static_cast<uint8_t>(set ? v | mask : v & ~mask);
}

// BCLR / BSET R(byte 1), #b(opcode & 7)
template <bool Set, Access Hooks, class R>
ZX_ALWAYS_INLINE void bit_R(R& cpu, unsigned op) {
    const uint8_t a = cpu.fetch_byte();
    reg_space_write<Hooks>(cpu, a, with_bit(reg_space_read<Hooks>(cpu, a), bit_mask(op), Set));
    cpu.add_cycles(4);
}

// BCLR / BSET n(rX), #b or FFnnh, #b: byte 1 = 00 XXX bbb, byte 2 = n; X = 0 is FFnnh.
template <Access Hooks, class R>
ZX_ALWAYS_INLINE void bit_mem(R& cpu, bool set) {
    constexpr Access A = at_least_hooked(Hooks);
    const uint8_t b1 = cpu.fetch_byte();
    if (b1 & 0xC0u) {
        illegal_instruction(cpu);
        return;
    }
    const unsigned x = (b1 >> 3) & 7u;
    const uint8_t mask = bit_mask(b1);
    const uint16_t a = index8_address<A>(cpu, x, cpu.fetch_byte());
    if (index8_is_direct(x)) {
        cpu_write<A>(a, with_bit(cpu_read<A>(a), mask, set));
        cpu.add_cycles(12);
    } else {
        const uint8_t s = static_cast<uint8_t>(a);
        short_space_write<A>(s, with_bit(short_space_read<A>(s), mask, set));
        cpu.add_cycles(8);
    }
}

// BBC / BBS R(byte 1), #b(opcode & 7), rel8(byte 2): branch when the bit equals Want.
template <bool Want, Access Hooks, class R>
ZX_ALWAYS_INLINE void bit_branch(R& cpu, unsigned op) {
    const uint8_t v = reg_space_read<Hooks>(cpu, cpu.fetch_byte());
    const uint8_t d = cpu.fetch_byte();
    if (((v & bit_mask(op)) != 0) == Want) {
        branch_rel8(cpu, d);
        cpu.add_cycles(10);
    } else {
        cpu.add_cycles(6);
    }
}

template <class R>
ZX_ALWAYS_INLINE bool bf(R& cpu) { return (cpu.flags() & FLAG_BF) != 0; }

// Z, V and BF cleared; BF = result, Z = !result.
template <class R>
ZX_ALWAYS_INLINE void set_bf_result(R& cpu, bool result) {
    flags_detail::set_flags(cpu, FLAG_Z | FLAG_V | FLAG_BF, result ? FLAG_BF : FLAG_Z);
}

ZX_OP(bclr_reg) { bit_R<false, Hooks>(cpu, op); }
ZX_OP(bset_reg) { bit_R<true, Hooks>(cpu, op); }
ZX_OP(bclr_mem) { bit_mem<Hooks>(cpu, false); }
ZX_OP(bset_mem) { bit_mem<Hooks>(cpu, true); }
ZX_OP(bbc_reg) { bit_branch<false, Hooks>(cpu, op); }
ZX_OP(bbs_reg) { bit_branch<true, Hooks>(cpu, op); }

// Byte 1 = mm 000 bbb, byte 2 = R. mm 00: BMOV BF, R, #b; mm 01: BMOV R, #b, BF.
ZX_OP(bmov) {
    constexpr Access A = at_least_hooked(Hooks);
    const uint8_t b1 = cpu.fetch_byte();
    if (b1 & 0xB8u) {  // only 00h-07h and 40h-47h are defined
        illegal_instruction(cpu);
        return;
    }
    const uint8_t a = cpu.fetch_byte();
    const uint8_t mask = bit_mask(b1);
    if (b1 & 0x40u)
        reg_space_write<A>(cpu, a, with_bit(reg_space_read<A>(cpu, a), mask, bf(cpu)));
    else
        set_bf_result(cpu, reg_space_read<A>(cpu, a) & mask);
    cpu.add_cycles(6);
}

// Byte 1 = mm 000 bbb, byte 2 = R: 00 BCMP, 01 BAND, 10 BOR, 11 BXOR, each combining
// bit b of R into the flags; none writes R.
ZX_OP(bflag) {
    constexpr Access A = at_least_hooked(Hooks);
    const uint8_t b1 = cpu.fetch_byte();
    if (b1 & 0x38u) {
        illegal_instruction(cpu);
        return;
    }
    const bool bit = reg_space_read<A>(cpu, cpu.fetch_byte()) & bit_mask(b1);
    switch (b1 >> 6) {
        case 0:  // BCMP: Z tells whether the bit equals BF; BF itself is kept
            flags_detail::set_flags(cpu, FLAG_Z | FLAG_V, flag_if(bit == bf(cpu), FLAG_Z));
            break;
        case 1: set_bf_result(cpu, bf(cpu) && bit); break;
        case 2: set_bf_result(cpu, bf(cpu) || bit); break;
        default: set_bf_result(cpu, bf(cpu) != bit); break;
    }
    cpu.add_cycles(6);
}

}  // namespace cpu_ops
