// Single-operand byte instructions: CLR NEG COM RR RL RRC RLC SRL INC DEC SRA SLL DA
// SWAP PUSH POP, on a register-space operand R (00h-0Fh) or on the short-space byte
// that a working register points at, @r (1Ah for the first eight, 1Bh for the rest).
#pragma once
#include <cstdint>

#include "cpu/cpu.h"
#include "cpu/flags.h"
#include "cpu/operands.h"

namespace cpu_ops {
// Operation numbers: the opcode for the R form, 8 * (opcode - 1Ah) + (byte 1 & 7) for @r.
enum SingleOp : unsigned { CLR, NEG, COM, RR, RL, RRC, RLC, SRL, INC, DEC, SRA, SLL, DA, SWAP, PUSH, POP };

// Cycles per operation; PUSH and POP depend on the stack mode and are charged apart.
constexpr uint8_t R_FORM_CYCLES[16] = {4, 5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 7, 0, 0};
constexpr uint8_t IND_FORM_CYCLES[16] = {7, 8, 7, 7, 7, 7, 7, 6, 7, 7, 6, 6, 7, 9, 0, 0};

ZX_ALWAYS_INLINE uint16_t push_cycles_r(bool m16) { return m16 ? 5 : 10; }
ZX_ALWAYS_INLINE uint16_t pop_cycles_r(bool m16) { return m16 ? 9 : 8; }
ZX_ALWAYS_INLINE uint16_t push_cycles_ind(bool m16) { return m16 ? 13 : 8; }
ZX_ALWAYS_INLINE uint16_t pop_cycles_ind(bool m16) { return m16 ? 12 : 11; }

// Shifts, rotates and NEG clear C, Z, S, V first (D, H, BF, I stay) and set them anew.
template <class R>
ZX_ALWAYS_INLINE void set_czsv(R& cpu, bool c, uint8_t r, bool v) {
    uint8_t& ps1 = cpu.flags();
    ps1 = static_cast<uint8_t>((ps1 & 0x0Fu) | flag_if(c, FLAG_C) | flag_if(r == 0, FLAG_Z) |
                               flag_if(r & 0x80u, FLAG_S) | flag_if(v, FLAG_V));
}

// COM keeps C, D, H, BF and I; its flags are set after the store, on top of it.
template <class R>
ZX_ALWAYS_INLINE void com_flags(R& cpu, uint8_t r) {
    using namespace flags_detail;
    set_flags(cpu, ZSV, zs_of(r));
}

// Decimal adjust after a BCD addition (D clear) or subtraction (D set). Sets C, Z, S.
template <class R>
ZX_ALWAYS_INLINE uint8_t decimal_adjust(R& cpu, uint8_t x) {
    const uint8_t ps1 = cpu.flags();
    const bool c = ps1 & FLAG_C, h = ps1 & FLAG_H;
    const unsigned lo = x & 0x0Fu, hi = x & 0xF0u;
    unsigned add;
    bool carry;
    if (!(ps1 & FLAG_D)) {
        if (c) {
            add = (h || lo >= 0x0A) ? 0x66 : 0x60;
            carry = true;
        } else if (h) {
            carry = hi >= 0xA0;
            add = carry ? 0x66 : 0x06;
        } else if (lo < 0x0A) {
            carry = hi >= 0xA0;
            add = carry ? 0x60 : 0x00;
        } else {
            carry = hi >= 0x90;
            add = carry ? 0x66 : 0x06;
        }
    } else {
        carry = c;
        add = c ? (h ? 0x9A : 0xA0) : (h ? 0xFA : 0x00);
    }
    const uint8_t r = static_cast<uint8_t>(x + add);
    flags_detail::set_flags(cpu, FLAG_C | FLAG_Z | FLAG_S, flag_if(carry, FLAG_C) | flags_detail::zs_of(r));
    return r;
}

// The result of operation op (CLR to SWAP, COM excepted) on x, with its flags set.
template <class R>
ZX_ALWAYS_INLINE uint8_t compute(R& cpu, unsigned op, uint8_t x) {
    const unsigned c_in = carry_bit(cpu);
    uint8_t r;
    switch (op) {
        case NEG:
            r = static_cast<uint8_t>(0u - x);
            set_czsv(cpu, r == 0, r, x == 0x80);
            return r;
        case RR:
            r = static_cast<uint8_t>((x >> 1) | (x << 7));
            set_czsv(cpu, x & 1u, r, ((x ^ r) & 0x80u) && !(r & 0x80u));
            return r;
        case RL:
            r = static_cast<uint8_t>((x << 1) | (x >> 7));
            set_czsv(cpu, x & 0x80u, r, (x ^ r) & 0x80u);
            return r;
        case RRC:
            r = static_cast<uint8_t>((x >> 1) | (c_in << 7));
            set_czsv(cpu, x & 1u, r, ((x ^ r) & 0x80u) && !(r & 0x80u));
            return r;
        case RLC:
            r = static_cast<uint8_t>((x << 1) | c_in);
            set_czsv(cpu, x & 0x80u, r, (x ^ r) & 0x80u);
            return r;
        case SRL:
            r = static_cast<uint8_t>(x >> 1);
            set_czsv(cpu, x & 1u, r, false);
            return r;
        case INC: return inc8_flags(cpu, x);
        case DEC: return dec8_flags(cpu, x);
        case SRA:
            r = static_cast<uint8_t>((x & 0x80u) | (x >> 1));
            set_czsv(cpu, x & 1u, r, false);
            return r;
        case SLL:
            r = static_cast<uint8_t>(x << 1);
            set_czsv(cpu, x & 0x80u, r, false);
            return r;
        case DA: return decimal_adjust(cpu, x);
        case SWAP: return static_cast<uint8_t>((x << 4) | (x >> 4));
        default: return 0;  // CLR
    }
}

// R form: byte 1 is a register-space address.
template <unsigned OP, Access Hooks, class R>
ZX_ALWAYS_INLINE void r_form_build(R& cpu) {
    const uint8_t a = cpu.fetch_byte();
    if constexpr (OP == PUSH) {
        push_byte<Hooks>(reg_space_read<Hooks>(cpu, a), cpu, push_cycles_r(false), push_cycles_r(true));
        return;
    } else if constexpr (OP == POP) {
        // The pop raises the stack pointer first, so POP SPL / POP SPH keeps the popped byte.
        const uint16_t from = logged(Hooks) ? stack_top() : 0;
        reg_space_write<Hooks>(cpu, a, pop_byte<Hooks>(cpu, pop_cycles_r(false), pop_cycles_r(true)));
        report_pop<Hooks>(cpu, from);
        return;
    } else if constexpr (OP == CLR) {
        reg_space_write<Hooks>(cpu, a, 0);
    } else if constexpr (OP == COM) {
        const uint8_t r = static_cast<uint8_t>(~reg_space_read<Hooks>(cpu, a));
        reg_space_write<Hooks>(cpu, a, r);
        com_flags(cpu, r);
    } else {
        // Flags first, then the store: a result stored into PS1 replaces them.
        reg_space_write<Hooks>(cpu, a, compute(cpu, OP, reg_space_read<Hooks>(cpu, a)));
    }
    cpu.add_cycles(R_FORM_CYCLES[OP]);
}

// @r form: byte 1 = 00 rrr ooo; the operand is the short-space byte at working register r.
template <Access Hooks, class R>
ZX_ALWAYS_INLINE void ind_form(R& cpu, unsigned group) {
    constexpr Access A = at_least_hooked(Hooks);
    const uint8_t b1 = cpu.fetch_byte();
    if (b1 & 0xC0u) {
        illegal_instruction(cpu);
        return;
    }
    const unsigned r = (b1 >> 3) & 7u;
    const unsigned op = group + (b1 & 7u);
    const uint8_t p = read_working<A>(cpu, r);
    switch (op) {
        case CLR:
            short_space_write<A>(p, 0);  // the pointer is read only once
            break;
        case PUSH: {
            const bool m16 = stack_mode16();
            if (logged(Hooks))
                push_byte<A>(short_space_read<A>(p));
            else
                stack_push(short_space_read<A>(p));
            cpu.add_cycles(push_cycles_ind(m16));
            return;
        }
        case POP: {
            const bool m16 = stack_mode16();
            const uint16_t from = logged(Hooks) ? stack_top() : 0;
            const uint8_t v = logged(Hooks) ? pop_byte<A>() : stack_pop();
            short_space_write<A>(read_working<A>(cpu, r), v);
            cpu.add_cycles(pop_cycles_ind(m16));
            report_pop<Hooks>(cpu, from);
            return;
        }
        case COM: {
            const uint8_t v = static_cast<uint8_t>(~short_space_read<A>(p));
            short_space_write<A>(read_working<A>(cpu, r), v);
            com_flags(cpu, v);
            break;
        }
        default: {
            const uint8_t v = compute(cpu, op, short_space_read<A>(p));
            short_space_write<A>(read_working<A>(cpu, r), v);
            break;
        }
    }
    cpu.add_cycles(IND_FORM_CYCLES[op]);
}

ZX_OP(clr_reg) { r_form_build<CLR, Hooks>(cpu); }
ZX_OP(neg_reg) { r_form_build<NEG, Hooks>(cpu); }
ZX_OP(com_reg) { r_form_build<COM, Hooks>(cpu); }
ZX_OP(rr_reg) { r_form_build<RR, Hooks>(cpu); }
ZX_OP(rl_reg) { r_form_build<RL, Hooks>(cpu); }
ZX_OP(rrc_reg) { r_form_build<RRC, Hooks>(cpu); }
ZX_OP(rlc_reg) { r_form_build<RLC, Hooks>(cpu); }
ZX_OP(srl_reg) { r_form_build<SRL, Hooks>(cpu); }
ZX_OP(inc_reg) { r_form_build<INC, Hooks>(cpu); }
ZX_OP(dec_reg) { r_form_build<DEC, Hooks>(cpu); }
ZX_OP(sra_reg) { r_form_build<SRA, Hooks>(cpu); }
ZX_OP(sll_reg) { r_form_build<SLL, Hooks>(cpu); }
ZX_OP(da_reg) { r_form_build<DA, Hooks>(cpu); }
ZX_OP(swap_reg) { r_form_build<SWAP, Hooks>(cpu); }
ZX_OP(push_reg) { r_form_build<PUSH, Hooks>(cpu); }
ZX_OP(pop_reg) { r_form_build<POP, Hooks>(cpu); }
ZX_OP(single_ind_low) { ind_form<Hooks>(cpu, CLR); }
ZX_OP(single_ind_high) { ind_form<Hooks>(cpu, INC); }

}  // namespace cpu_ops
