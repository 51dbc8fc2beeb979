// The fixed mix of ordinary console code that bench_cpu runs and bench_console runs with
// breakpoints: register and memory ALU operations, loads and stores through the pointer
// modes, branches, a call and return with stack traffic, and a DBNZ loop, in internal
// RAM at 0200h (main) and 0300h (the helper).
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "core/loop.h"
#include "core/machine.h"
#include "core/registers.h"
#include "core/startup.h"
#include "cpu/cpu.h"

namespace cpu_mix {

constexpr int FRAMES = 60;  // one emulated second per run
constexpr uint16_t MAIN = 0x0200;
constexpr uint16_t SUB = 0x0300;

inline int frames_left = 0;
inline void count_frame() {
    if (--frames_left <= 0) quit_requested = true;
}

inline void put(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) INTERNAL_RAM[at++] = b;
}

// The same machine and program before every run, so every run executes the same path.
inline void load_program() {
    machine_reset();
    std::memset(INTERNAL_RAM, 0, INTERNAL_RAM_SIZE);
    for (unsigned i = 0; i < 0x100; ++i) INTERNAL_RAM[0x400 + i] = static_cast<uint8_t>(i * 37 + 11);
    // main: walk a 32-byte table, transform each byte, store it to external RAM, call a helper.
    put(MAIN, {
        0x7A, 0x04, 0x00,  // 0200 MOVW rr2, #0400h
        0x7C, 0xE0, 0x00,  // 0203 MOVW rr4, #E000h
        0xC0, 0x20,        // 0206 MOV r0, #20h
        0x38, 0x4A,        // 0208 MOV r1, (rr2)+
        0x11, 0x0E,        // 020A ADD r1, r6
        0x17, 0x31,        // 020C XOR r6, r1
        0x39, 0x4C,        // 020E MOV (rr4)+, r1
        0x50, 0x80, 0x01,  // 0210 CMP R1, #80h
        0xD3, 0x02,        // 0213 BR ULE, 0217h
        0x08, 0x86,        // 0215 INC 86h
        0x49, 0x03, 0x00,  // 0217 CALL 0300h
        0x70, 0xEC,        // 021A DBNZ r0, 0208h
        0x98, 0x02, 0x00,  // 021C JMP T, 0200h
    });
    put(SUB, {
        0x0E, 0x85,              // 0300 PUSH 85h
        0x20, 0x17,              // 0302 ADD r2, @r7
        0x69, 0x88, 0x01, 0x23,  // 0304 ADDW 88h, #0123h
        0x88, 0x86, 0x02,        // 0308 BBS 86h, #0, 030Dh
        0xFF, 0xFF,              // 030B NOP; NOP
        0x0F, 0x85,              // 030D POP 85h
        0xF8,                    // 030F RET
    });
    pc = MAIN;
    reg_file[SPL] = 0x80;
    quit_requested = false;
    frames_left = FRAMES;
}

// Instructions executed in FRAMES frames: the loop's own steps, counted once. Zero when
// the program left its code (a fault in the interpreter, not a measurement).
inline uint64_t count_instructions() {
    load_program();
    line_cycles = next_event = LINE_CYCLES;
    uint64_t steps = 0;
    while (!quit_requested) {
        if (cycle_counter >= next_event) loop_housekeeping();
        if (pc < MAIN || pc > SUB + 0x0F) return 0;
        cpu_step();
        ++steps;
    }
    return steps;
}

}  // namespace cpu_mix
