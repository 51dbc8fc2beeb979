// Control instructions (F0h-F7h, FAh-FFh) and the illegal opcodes 59h and F2h-F7h.
#pragma once
#include "core/interrupts.h"
#include "cpu/cpu.h"
#include "video/dma.h"

namespace cpu_ops {

ZX_OP(op_illegal) { illegal_instruction(cpu); }

// STOP: CKC bit 7 keeps the clock running, and the instruction does nothing.
ZX_OP(op_F0) {
    if (!(reg_file[CKC] & 0x80)) {
        halt_state = 2;
        request_full_steps();
        cpu.end_run();
    }
    cpu.add_cycles(2);
}

// HALT: with DMC bit 7 set the blitter runs at once, then requests its interrupt,
// which ends the halt when the DMA source is enabled and acceptable.
ZX_OP(op_F1) {
    halt_state = 1;
    request_full_steps();
    cpu.end_run();
    cpu.add_cycles(2);
    if (reg_file[DMC] & 0x80) {
        cpu.leave();
        dma_transfer();
        dma_interrupt();
        cpu.enter();
    }
}

ZX_OP(op_FA) { cpu.flags() &= static_cast<uint8_t>(~FLAG_C); cpu.add_cycles(2); }  // CLRC
ZX_OP(op_FB) { cpu.flags() ^= FLAG_C; cpu.add_cycles(2); }                         // COMC
ZX_OP(op_FC) { cpu.flags() |= FLAG_C; cpu.add_cycles(2); }                         // SETC
ZX_OP(op_FD) { cpu.flags() |= FLAG_I; cpu.add_cycles(2); }                         // EI
ZX_OP(op_FE) { cpu.flags() &= static_cast<uint8_t>(~FLAG_I); cpu.add_cycles(2); }  // DI
ZX_OP(op_FF) { cpu.add_cycles(2); }                                          // NOP

}  // namespace cpu_ops
