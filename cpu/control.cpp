// Control instructions (F0h-F7h, FAh-FFh) and the illegal opcodes 59h and F2h-F7h.
#include "core/interrupts.h"
#include "cpu/cpu.h"
#include "cpu/handlers.h"
#include "video/dma.h"

namespace {

inline uint8_t& ps1() { return reg_file[PS1]; }

}  // namespace

void op_illegal() { illegal_instruction(); }

// STOP: CKC bit 7 keeps the clock running, and the instruction does nothing.
void op_F0() {
    if (!(reg_file[CKC] & 0x80)) {
        halt_state = 2;
        request_full_steps();
    }
    add_cycles(2);
}

// HALT: with DMC bit 7 set the blitter runs at once, then requests its interrupt,
// which ends the halt when the DMA source is enabled and acceptable.
void op_F1() {
    halt_state = 1;
    request_full_steps();
    add_cycles(2);
    if (reg_file[DMC] & 0x80) {
        dma_transfer();
        dma_interrupt();
    }
}

void op_FA() { ps1() &= static_cast<uint8_t>(~FLAG_C); add_cycles(2); }  // CLRC
void op_FB() { ps1() ^= FLAG_C; add_cycles(2); }                         // COMC
void op_FC() { ps1() |= FLAG_C; add_cycles(2); }                         // SETC
void op_FD() { ps1() |= FLAG_I; add_cycles(2); }                         // EI
void op_FE() { ps1() &= static_cast<uint8_t>(~FLAG_I); add_cycles(2); }  // DI
void op_FF() { add_cycles(2); }                                          // NOP
