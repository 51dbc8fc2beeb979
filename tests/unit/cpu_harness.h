// Small helpers for the CPU tests: place instruction bytes in logical memory, set
// working registers and run single steps. Writes go through the host pages that the
// CPU reads, so code and vectors can be placed in ROM windows too.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "core/machine.h"
#include "core/registers.h"
#include "cpu/cpu.h"
#include "machine_fixture.h"

// Short names of the PS1 flags for the flag tables of the CPU tests (`using namespace
// cpu_flags;`).
namespace cpu_flags {
constexpr uint8_t C = FLAG_C, Z = FLAG_Z, S = FLAG_S, V = FLAG_V, D = FLAG_D, H = FLAG_H, BF = FLAG_BF,
                  I = FLAG_I;
}  // namespace cpu_flags

// The byte the CPU would fetch at logical address a.
inline uint8_t peek(uint16_t a) { return read_pages[a >> 12][a & 0x0FFF]; }
inline void poke(uint16_t a, uint8_t v) { read_pages[a >> 12][a & 0x0FFF] = v; }
inline uint16_t peek_word(uint16_t a) {
    return static_cast<uint16_t>((peek(a) << 8) | peek(static_cast<uint16_t>(a + 1)));
}
inline void poke_word(uint16_t a, uint16_t w) {
    poke(a, static_cast<uint8_t>(w >> 8));
    poke(static_cast<uint16_t>(a + 1), static_cast<uint8_t>(w));
}

// Places code at a (wrapping at FFFFh) and points pc at it.
inline void load_code(uint16_t a, std::initializer_list<uint8_t> bytes) {
    uint16_t at = a;
    for (uint8_t b : bytes) poke(at++, b);
    pc = a;
}

// Runs one instruction at a and returns the cycles it charged.
inline unsigned run_one(uint16_t a, std::initializer_list<uint8_t> bytes) {
    load_code(a, bytes);
    const uint16_t before = cycle_counter;
    cpu_step();
    return static_cast<uint16_t>(cycle_counter - before);
}

inline uint8_t wreg(unsigned k) { return working_reg(k); }
inline void set_wreg(unsigned k, uint8_t v) { working_reg(k) = v; }
inline void set_pair(unsigned first, uint16_t w) {
    set_wreg(first, static_cast<uint8_t>(w >> 8));
    set_wreg(first + 1, static_cast<uint8_t>(w));
}
inline uint16_t pair(unsigned first) { return static_cast<uint16_t>((wreg(first) << 8) | wreg(first + 1)); }

inline uint8_t& ps1_reg() { return reg_file[PS1]; }
inline bool flag(uint8_t f) { return (reg_file[PS1] & f) != 0; }

// The illegal-instruction handler: vector 101Eh in the ROM window of page 1.
constexpr uint16_t NMI_HANDLER = 0x4321;
inline void install_nmi_vector() { poke_word(0x101E, NMI_HANDLER); }

class CpuTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        install_nmi_vector();
    }
};

// After an illegal instruction with the reset stack (8-bit mode, SPL = 00h): the
// handler runs and the frame holds PS1 at 00FDh and the return address at 00FEh.
inline bool nmi_entered() { return pc == NMI_HANDLER && reg_file[SPL] == 0xFD; }
inline uint16_t nmi_return_address() { return peek_word(0x00FE); }
