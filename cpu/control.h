// Control instructions (F0h-F7h, FAh-FFh) and the illegal opcodes 59h and F2h-F7h.
#pragma once
#include "core/interrupts.h"
#include "cpu/cpu.h"
#include "video/dma.h"

namespace cpu_ops {

ZX_OP(illegal) { illegal_instruction(cpu); }

// STOP: CKC bit 7 keeps the clock running, and the instruction does nothing.
ZX_OP(stop) {
    if (!(reg_file[CKC] & 0x80)) {
        halt_state = 2;
        request_full_steps();
        cpu.end_run();
        cpu.add_cycles(2);
        report_halt<Hooks>(cpu);
        return;
    }
    cpu.add_cycles(2);
}

// HALT: with DMC bit 7 set the blitter runs at once, then requests its interrupt,
// which ends the halt when the DMA source is enabled and acceptable.
ZX_OP(halt) {
    halt_state = 1;
    request_full_steps();
    cpu.end_run();
    cpu.add_cycles(2);
    report_halt<Hooks>(cpu);
    if (reg_file[DMC] & 0x80) {
        cpu.leave();
        dma_transfer();
        dma_interrupt();
        cpu.enter();
    }
}

ZX_OP(clrc) { cpu.flags() &= static_cast<uint8_t>(~FLAG_C); cpu.add_cycles(2); }
ZX_OP(comc) { cpu.flags() ^= FLAG_C; cpu.add_cycles(2); }
ZX_OP(setc) { cpu.flags() |= FLAG_C; cpu.add_cycles(2); }
ZX_OP(ei) { cpu.flags() |= FLAG_I; cpu.add_cycles(2); }
ZX_OP(di) { cpu.flags() &= static_cast<uint8_t>(~FLAG_I); cpu.add_cycles(2); }
ZX_OP(nop) { cpu.add_cycles(2); }

}  // namespace cpu_ops
