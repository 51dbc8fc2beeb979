// Branches, calls and returns: BR cc (D0h-DFh), JMP cc (90h-9Fh), DBNZ (70h-77h),
// CALL (49h), CALS (E0h-EFh), RET (F8h) and IRET (F9h). Only IRET changes flags: it
// reloads all of PS1.
#include <cstdint>

#include "cpu/cpu.h"
#include "cpu/flags.h"
#include "cpu/handlers.h"
#include "cpu/operands.h"

namespace {

// BR cc, rel8: 8 cycles taken, 4 not taken.
template <unsigned CC>
void branch_relative() {
    const uint8_t d = fetch_byte();
    if ((branch_condition_masks[CC] >> (reg_file[PS1] >> 4)) & 1u) {
        branch_rel8(d);
        add_cycles(8);
    } else {
        add_cycles(4);
    }
}

// Pushes the return address (pc, already after the instruction) and goes to target.
template <bool Hooks>
inline void call(uint16_t target, unsigned cycles8, unsigned cycles16) {
    const bool m16 = stack_mode16();
    push_word<Hooks>(pc);
    pc = target;
    add_cycles(m16 ? cycles16 : cycles8);
}

// DBNZ r, rel8: r -= 1; branch while it is not 0 (from 00h it wraps to FFh and branches).
template <bool Hooks>
void decrement_and_branch() {
    const uint8_t d = fetch_byte();
    const unsigned r = current_opcode & 7u;
    const uint8_t v = static_cast<uint8_t>(read_working<Hooks>(r) - 1);
    write_working<Hooks>(r, v);
    if (v != 0) {
        branch_rel8(d);
        add_cycles(10);
    } else {
        add_cycles(6);
    }
}

// CALL nnnn: 10 cycles (8-bit stack) or 12 (16-bit stack).
template <bool Hooks>
void call_direct() {
    call<Hooks>(fetch_word(), 10, 12);
}

// CALS: a call into 1000h-1FFFh, the high target bits from the opcode: 9 or 12 cycles.
template <bool Hooks>
void call_short() {
    const uint8_t n = fetch_byte();
    call<Hooks>(static_cast<uint16_t>(0x1000u | ((current_opcode & 0x0Fu) << 8) | n), 9, 12);
}

// RET: 8 cycles (8-bit stack) or 10.
template <bool Hooks>
void return_from_call() {
    const bool m16 = stack_mode16();
    pc = pop_word<Hooks>();
    add_cycles(m16 ? 10 : 8);
}

// IRET: PS1 from the stack (every flag at once, I included), then the return address.
// 10 cycles (8-bit stack) or 12.
template <bool Hooks>
void return_from_interrupt() {
    const bool m16 = stack_mode16();
    reg_file[PS1] = pop_byte<Hooks>();
    pc = pop_word<Hooks>();
    add_cycles(m16 ? 12 : 10);
}

}  // namespace

void op_D0() { branch_relative<0>(); }
void op_D1() { branch_relative<1>(); }
void op_D2() { branch_relative<2>(); }
void op_D3() { branch_relative<3>(); }
void op_D4() { branch_relative<4>(); }
void op_D5() { branch_relative<5>(); }
void op_D6() { branch_relative<6>(); }
void op_D7() { branch_relative<7>(); }
void op_D8() { branch_relative<8>(); }
void op_D9() { branch_relative<9>(); }
void op_DA() { branch_relative<10>(); }
void op_DB() { branch_relative<11>(); }
void op_DC() { branch_relative<12>(); }
void op_DD() { branch_relative<13>(); }
void op_DE() { branch_relative<14>(); }
void op_DF() { branch_relative<15>(); }

// JMP cc, nnnn: 6 cycles taken or not.
void op_90_9F() {
    const uint16_t target = fetch_word();
    if (branch_condition(current_opcode & 0x0Fu)) pc = target;
    add_cycles(6);
}

void op_70_77() { run_handler<decrement_and_branch<true>, decrement_and_branch<false>>(); }
void op_49() { run_handler<call_direct<true>, call_direct<false>>(); }
void op_E0_EF() { run_handler<call_short<true>, call_short<false>>(); }
void op_F8() { run_handler<return_from_call<true>, return_from_call<false>>(); }
void op_F9() { run_handler<return_from_interrupt<true>, return_from_interrupt<false>>(); }
