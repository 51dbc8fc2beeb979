// BBC and BBS on a memory byte (2Ah, 2Bh), BTST (2Fh), EXTS (2Ch) and DM (2Dh, 3Dh).
#pragma once
#include "cpu/cpu.h"
#include "cpu/flags.h"
#include "cpu/operands.h"

namespace cpu_ops {
// Byte 1 = 00 XXX bbb, byte 2 = n, byte 3 = d. X = 0 tests FF00h | n in logical
// memory, else the short-space byte (n + rX) & FFh. Branches when bit b equals want.
template <Access Hooks, class R>
ZX_ALWAYS_INLINE void branch_on_memory_bit(R& cpu, bool want) {
    constexpr Access A = at_least_hooked(Hooks);
    const uint8_t b1 = cpu.fetch_byte();
    if (b1 & 0xC0) {
        illegal_instruction(cpu);
        return;
    }
    const uint8_t n = cpu.fetch_byte();
    const uint8_t d = cpu.fetch_byte();
    const unsigned x = mode_reg_field(b1);
    const uint16_t a = index8_address<A>(cpu, x, n);
    const uint8_t v = index8_is_direct(x) ? cpu_read<A>(a) : short_space_read<A>(static_cast<uint8_t>(a));
    const bool bit = (v >> (b1 & 7)) & 1;
    const bool taken = bit == want;
    if (taken) branch_rel8(cpu, d);
    if (index8_is_direct(x)) cpu.add_cycles(taken ? 16 : 12);
    else cpu.add_cycles(taken ? 14 : 10);
}

ZX_OP(bbc_mem) { branch_on_memory_bit<Hooks>(cpu, false); }
ZX_OP(bbs_mem) { branch_on_memory_bit<Hooks>(cpu, true); }

// EXTS RR: the high byte becomes the sign of the low byte; both bytes are written
// back, so an I/O register at either address sees a write.
ZX_OP(exts) {
    constexpr Access A = at_least_hooked(Hooks);
    const uint8_t rr = cpu.fetch_byte();
    const uint16_t w = reg_word_read<A>(cpu, rr);
    const uint16_t ext = (w & 0x80) ? 0xFF00 : 0x0000;
    reg_word_write<A>(cpu, rr, static_cast<uint16_t>(ext | (w & 0xFF)));
    cpu.add_cycles(6);
}

ZX_OP(dm_imm) {  // DM #n: no effect beyond its cost
    cpu.fetch_byte();
    cpu.add_cycles(4);
}

// BTST R, #n: Z from R & n, V cleared, nothing stored.
ZX_OP(btst) {
    constexpr Access A = at_least_hooked(Hooks);
    const uint8_t v = reg_space_read<A>(cpu, cpu.fetch_byte());
    const uint8_t mask = cpu.fetch_byte();
    flags_detail::set_flags(cpu, FLAG_Z | FLAG_V, flag_if((v & mask) == 0, FLAG_Z));
    cpu.add_cycles(6);
}

ZX_OP(dm_reg) {  // DM R: only the read of R, with its side effects
    constexpr Access A = at_least_hooked(Hooks);
    reg_space_read<A>(cpu, cpu.fetch_byte());
    cpu.add_cycles(4);
}

}  // namespace cpu_ops
