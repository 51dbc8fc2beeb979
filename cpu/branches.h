// Branches, calls and returns: BR cc (D0h-DFh), JMP cc (90h-9Fh), DBNZ (70h-77h),
// CALL (49h), CALS (E0h-EFh), RET (F8h) and IRET (F9h). Only IRET changes flags: it
// reloads all of PS1.
#pragma once
#include <cstdint>

#include "cpu/cpu.h"
#include "cpu/flags.h"
#include "cpu/operands.h"

namespace cpu_ops {
// BR cc, rel8: 8 cycles taken, 4 not taken.
template <unsigned CC, class R>
ZX_ALWAYS_INLINE void branch_relative(R& cpu) {
    const uint8_t d = cpu.fetch_byte();
    if (branch_condition(cpu, CC)) {
        branch_rel8(cpu, d);
        cpu.add_cycles(8);
    } else {
        cpu.add_cycles(4);
    }
}

// Pushes the return address (pc, already after the instruction of `length` bytes) and
// goes to target.
template <Access Hooks, class R>
ZX_ALWAYS_INLINE void call_to(R& cpu, uint16_t target, unsigned length, unsigned cycles8, unsigned cycles16) {
    const uint16_t back = cpu.pc();
    push_word<Hooks>(back, cpu, cycles8, cycles16);
    cpu.jump(target);
    report_call<Hooks>(cpu, static_cast<uint16_t>(back - length), target);
}

// DBNZ r, rel8: r -= 1; branch while it is not 0 (from 00h it wraps to FFh and branches).
template <Access Hooks, class R>
ZX_ALWAYS_INLINE void decrement_and_branch(R& cpu, unsigned op) {
    const uint8_t d = cpu.fetch_byte();
    const unsigned r = op & 7u;
    const uint8_t v = static_cast<uint8_t>(read_working<Hooks>(cpu, r) - 1);
    write_working<Hooks>(cpu, r, v);
    if (v != 0) {
        branch_rel8(cpu, d);
        cpu.add_cycles(10);
    } else {
        cpu.add_cycles(6);
    }
}

// CALL nnnn: 10 cycles (8-bit stack) or 12 (16-bit stack).
template <Access Hooks, class R>
ZX_ALWAYS_INLINE void call_direct(R& cpu) {
    call_to<Hooks>(cpu, cpu.fetch_word(), 3, 10, 12);
}

// CALS: a call into 1000h-1FFFh, the high target bits from the opcode: 9 or 12 cycles.
template <Access Hooks, class R>
ZX_ALWAYS_INLINE void call_short(R& cpu, unsigned op) {
    const uint8_t n = cpu.fetch_byte();
    call_to<Hooks>(cpu, static_cast<uint16_t>(0x1000u | ((op & 0x0Fu) << 8) | n), 2, 9, 12);
}

// RET: 8 cycles (8-bit stack) or 10.
template <Access Hooks, class R>
ZX_ALWAYS_INLINE void return_from_call(R& cpu) {
    cpu.jump(pop_word<Hooks>(cpu, 8, 10));
    report_return<Hooks>(cpu, false);
}

// IRET: PS1 from the stack (every flag at once, I included), then the return address.
// 10 cycles (8-bit stack) or 12.
template <Access Hooks, class R>
ZX_ALWAYS_INLINE void return_from_interrupt(R& cpu) {
    cpu.flags() = pop_byte<Hooks>();
    cpu.jump(pop_word<Hooks>(cpu, 10, 12));
    report_return<Hooks>(cpu, true);
}

ZX_OP(br_f) { branch_relative<0>(cpu); }
ZX_OP(br_lt) { branch_relative<1>(cpu); }
ZX_OP(br_le) { branch_relative<2>(cpu); }
ZX_OP(br_ule) { branch_relative<3>(cpu); }
ZX_OP(br_ov) { branch_relative<4>(cpu); }
ZX_OP(br_mi) { branch_relative<5>(cpu); }
ZX_OP(br_z) { branch_relative<6>(cpu); }
ZX_OP(br_c) { branch_relative<7>(cpu); }
ZX_OP(br_t) { branch_relative<8>(cpu); }
ZX_OP(br_ge) { branch_relative<9>(cpu); }
ZX_OP(br_gt) { branch_relative<10>(cpu); }
ZX_OP(br_ugt) { branch_relative<11>(cpu); }
ZX_OP(br_nov) { branch_relative<12>(cpu); }
ZX_OP(br_pl) { branch_relative<13>(cpu); }
ZX_OP(br_nz) { branch_relative<14>(cpu); }
ZX_OP(br_nc) { branch_relative<15>(cpu); }

// JMP cc, nnnn: 6 cycles taken or not.
ZX_OP(jmp_cc) {
    const uint16_t target = cpu.fetch_word();
    if (branch_condition(cpu, op & 0x0Fu)) cpu.jump(target);
    cpu.add_cycles(6);
}

ZX_OP(dbnz_r) { decrement_and_branch<Hooks>(cpu, op); }
ZX_OP(call) { call_direct<Hooks>(cpu); }
ZX_OP(cals) { call_short<Hooks>(cpu, op); }
ZX_OP(ret) { return_from_call<Hooks>(cpu); }
ZX_OP(iret) { return_from_interrupt<Hooks>(cpu); }

}  // namespace cpu_ops
