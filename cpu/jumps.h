// JMP (3Eh) and CALL (3Fh) through a register pair, a memory vector or an indexed
// vector table.
#pragma once
#include "cpu/cpu.h"
#include "cpu/operands.h"

namespace cpu_ops {
enum JumpForm { JUMP_PAIR = 0, JUMP_MEM = 1, JUMP_MEM_INDEX = 2, JUMP_ILLEGAL = 3 };

// Mode byte 00 000 PPP: @rrP; 01 000 000: @nnnn; 01 XXX 000, X != 0: @nnnn(rX).
ZX_ALWAYS_INLINE JumpForm jump_form(uint8_t m) {
    if ((m & 0xF8) == 0x00) return JUMP_PAIR;
    if ((m & 0xC7) == 0x40) return (m & 0x38) ? JUMP_MEM_INDEX : JUMP_MEM;
    return JUMP_ILLEGAL;
}

// The target of a legal form; fetches nnnn for the vector forms.
template <Access Hooks, class R>
ZX_ALWAYS_INLINE uint16_t jump_target(R& cpu, uint8_t m, JumpForm form) {
    constexpr Access A = at_least_hooked(Hooks);
    switch (form) {
    case JUMP_PAIR: return read_pair<A>(cpu, mode_ptr_field(m));
    case JUMP_MEM: return cpu_read_word<A>(cpu.fetch_word());
    default: {
        const uint16_t table = cpu.fetch_word();
        return cpu_read_word<A>(static_cast<uint16_t>(table + read_working<A>(cpu, mode_reg_field(m))));
    }
    }
}

constexpr uint8_t cost_jmp[3] = {7, 15, 19};
constexpr uint8_t cost_call8[3] = {11, 19, 23};
constexpr uint8_t cost_call16[3] = {14, 22, 26};

ZX_OP(jmp_ind) {
    const uint8_t m = cpu.fetch_byte();
    const JumpForm form = jump_form(m);
    if (form == JUMP_ILLEGAL) {
        illegal_instruction(cpu);
        return;
    }
    cpu.jump(jump_target<Hooks>(cpu, m, form));
    cpu.add_cycles(cost_jmp[form]);
}

// The target is read before the return address is pushed: a vector where the push
// lands is read with its old contents.
ZX_OP(call_ind) {
    const uint8_t m = cpu.fetch_byte();
    const JumpForm form = jump_form(m);
    if (form == JUMP_ILLEGAL) {
        illegal_instruction(cpu);
        return;
    }
    const uint16_t target = jump_target<Hooks>(cpu, m, form);
    const uint16_t back = cpu.pc();
    if (logged(Hooks))
        push_word<Hooks>(back);
    else
        stack_push_word(back);
    cpu.jump(target);
    cpu.add_cycles(stack_mode16() ? cost_call16[form] : cost_call8[form]);
    report_call<Hooks>(cpu, static_cast<uint16_t>(back - (form == JUMP_PAIR ? 2 : 4)), target);
}

}  // namespace cpu_ops
