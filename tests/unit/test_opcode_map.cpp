// The whole opcode map in one table: for every opcode and operand form, the bytes it
// consumes and the cycles it charges on each path (branch taken or not, 8-bit or 16-bit
// stack, each addressing mode), and the illegal forms with the byte where they stop.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "cpu_harness.h"

namespace {

// Machine states the rows run in. Every working register holds 90h (so pointers point
// at internal RAM 90h and pairs hold 9090h), internal RAM 80h-FFh and logical
// FF00h-FFFFh hold the fill byte, the stack pointer is 00h / 0000h.
enum Setup : uint8_t {
    DEF,       // PS1 = 00h, 8-bit stack, fill 00h
    S16,       // as DEF with the 16-bit stack
    PS_CZSV,   // PS1 = F0h: C, Z, S, V set
    PS_S,      // PS1 = 20h: S set
    ONES,      // fill FFh: every tested bit set
    COUNT1,    // every working register 01h
};

enum Next : uint8_t {
    FALL,  // pc = 0300h + len
    JUMP,  // pc = target
    ILL,   // interrupt 15 entered with the return address 0300h + len, nothing charged
};

struct Row {
    uint8_t first, last;       // the opcodes that share the row
    std::vector<uint8_t> ops;  // the bytes after the opcode
    Setup setup;
    unsigned len;              // bytes consumed
    unsigned cycles;
    Next next;
    uint16_t target;
};

constexpr uint16_t AT = 0x0300;

void apply(Setup s) {
    machine_fixture_reset();
    install_nmi_vector();
    for (unsigned k = 0; k < 16; ++k) set_wreg(k, s == COUNT1 ? 0x01 : 0x90);
    const uint8_t fill = s == ONES ? 0xFF : 0x00;
    for (unsigned a = 0x80; a < 0x100; ++a) INTERNAL_RAM[a] = fill;
    for (unsigned a = 0xFF00; a <= 0xFFFF; ++a) poke(static_cast<uint16_t>(a), fill);
    reg_file[PS1] = s == PS_CZSV ? 0xF0 : s == PS_S ? 0x20 : 0x00;
    if (s == S16) reg_file[SYS] = 0x40;
}

// Bytes of a form; taken branches go to 0300h + len + 10h.
const std::vector<Row>& opcode_map() {
    static const std::vector<Row> rows = {
        // ---- 00h-0Fh: single-operand byte instructions on R ----
        {0x00, 0x00, {0x90}, DEF, 2, 4, FALL, 0},   // CLR
        {0x01, 0x01, {0x90}, DEF, 2, 5, FALL, 0},   // NEG
        {0x02, 0x08, {0x90}, DEF, 2, 4, FALL, 0},   // COM RR RL RRC RLC SRL INC
        {0x09, 0x0C, {0x90}, DEF, 2, 4, FALL, 0},   // DEC SRA SLL DA
        {0x0D, 0x0D, {0x90}, DEF, 2, 7, FALL, 0},   // SWAP
        {0x0E, 0x0E, {0x90}, DEF, 2, 10, FALL, 0},  // PUSH, 8-bit stack
        {0x0E, 0x0E, {0x90}, S16, 2, 5, FALL, 0},   // PUSH, 16-bit stack
        {0x0F, 0x0F, {0x90}, DEF, 2, 8, FALL, 0},   // POP
        {0x0F, 0x0F, {0x90}, S16, 2, 9, FALL, 0},

        // ---- 10h-1Fh ----
        {0x10, 0x17, {0x0A}, DEF, 2, 5, FALL, 0},  // ALU r, r
        {0x10, 0x17, {0x3F}, DEF, 2, 5, FALL, 0},
        {0x10, 0x17, {0x40}, DEF, 2, 0, ILL, 0},
        {0x10, 0x17, {0x80}, DEF, 2, 0, ILL, 0},
        {0x10, 0x17, {0xC0}, DEF, 2, 0, ILL, 0},
        {0x18, 0x19, {0x90}, DEF, 2, 8, FALL, 0},  // INCW, DECW
        {0x1A, 0x1A, {0x08}, DEF, 2, 7, FALL, 0},  // CLR @r1
        {0x1A, 0x1A, {0x09}, DEF, 2, 8, FALL, 0},  // NEG
        {0x1A, 0x1A, {0x0A}, DEF, 2, 7, FALL, 0},  // COM
        {0x1A, 0x1A, {0x0B}, DEF, 2, 7, FALL, 0},  // RR
        {0x1A, 0x1A, {0x0C}, DEF, 2, 7, FALL, 0},  // RL
        {0x1A, 0x1A, {0x0D}, DEF, 2, 7, FALL, 0},  // RRC
        {0x1A, 0x1A, {0x0E}, DEF, 2, 7, FALL, 0},  // RLC
        {0x1A, 0x1A, {0x0F}, DEF, 2, 6, FALL, 0},  // SRL
        {0x1A, 0x1B, {0x48}, DEF, 2, 0, ILL, 0},
        {0x1A, 0x1B, {0x80}, DEF, 2, 0, ILL, 0},
        {0x1A, 0x1B, {0xFF}, DEF, 2, 0, ILL, 0},
        {0x1B, 0x1B, {0x38}, DEF, 2, 7, FALL, 0},   // INC @r7
        {0x1B, 0x1B, {0x39}, DEF, 2, 7, FALL, 0},   // DEC
        {0x1B, 0x1B, {0x3A}, DEF, 2, 6, FALL, 0},   // SRA
        {0x1B, 0x1B, {0x3B}, DEF, 2, 6, FALL, 0},   // SLL
        {0x1B, 0x1B, {0x3C}, DEF, 2, 7, FALL, 0},   // DA
        {0x1B, 0x1B, {0x3D}, DEF, 2, 9, FALL, 0},   // SWAP
        {0x1B, 0x1B, {0x3E}, DEF, 2, 8, FALL, 0},   // PUSH
        {0x1B, 0x1B, {0x3E}, S16, 2, 13, FALL, 0},
        {0x1B, 0x1B, {0x3F}, DEF, 2, 11, FALL, 0},  // POP
        {0x1B, 0x1B, {0x3F}, S16, 2, 12, FALL, 0},
        {0x1C, 0x1D, {0x0B, 0x10}, DEF, 3, 8, FALL, 0},   // BCLR/BSET n(r1), #3
        {0x1C, 0x1D, {0x07, 0x10}, DEF, 3, 12, FALL, 0},  // FF10h, #7
        {0x1C, 0x1D, {0x40, 0x10}, DEF, 2, 0, ILL, 0},
        {0x1C, 0x1D, {0xC7, 0x10}, DEF, 2, 0, ILL, 0},
        {0x1E, 0x1E, {0x90}, DEF, 2, 9, FALL, 0},   // PUSHW
        {0x1E, 0x1E, {0x90}, S16, 2, 12, FALL, 0},
        {0x1F, 0x1F, {0x90}, DEF, 2, 13, FALL, 0},  // POPW
        {0x1F, 0x1F, {0x90}, S16, 2, 12, FALL, 0},

        // ---- 20h-29h: 8-bit-pointer modes ----
        {0x20, 0x27, {0x00}, DEF, 2, 7, FALL, 0},        // ALU r0, @r0
        {0x20, 0x27, {0x0B}, DEF, 2, 7, FALL, 0},        // ALU r1, @r3
        {0x20, 0x27, {0x40}, DEF, 2, 8, FALL, 0},        // (r0)+
        {0x20, 0x27, {0x4B}, DEF, 2, 8, FALL, 0},        // (r3)+
        {0x20, 0x27, {0x8B, 0x10}, DEF, 3, 8, FALL, 0},  // 10h(r3)
        {0x20, 0x27, {0x88, 0x10}, DEF, 3, 10, FALL, 0}, // FF10h
        {0x20, 0x27, {0xC0}, DEF, 2, 9, FALL, 0},        // -(r0)
        {0x20, 0x27, {0xFF}, DEF, 2, 9, FALL, 0},        // -(r7)
        {0x28, 0x28, {0x00}, DEF, 2, 6, FALL, 0},        // MOV r, 8-bit mode
        {0x28, 0x28, {0x4B}, DEF, 2, 7, FALL, 0},
        {0x28, 0x28, {0x8B, 0x10}, DEF, 3, 7, FALL, 0},
        {0x28, 0x28, {0x88, 0x10}, DEF, 3, 10, FALL, 0},
        {0x28, 0x28, {0xCB}, DEF, 2, 8, FALL, 0},
        {0x29, 0x29, {0x0B}, DEF, 2, 8, FALL, 0},        // MOV 8-bit mode, r
        {0x29, 0x29, {0x40}, DEF, 2, 8, FALL, 0},
        {0x29, 0x29, {0x8B, 0x10}, DEF, 3, 9, FALL, 0},
        {0x29, 0x29, {0x88, 0x10}, DEF, 3, 10, FALL, 0},
        {0x29, 0x29, {0xCB}, DEF, 2, 9, FALL, 0},

        // ---- 2Ah-2Fh ----
        {0x2A, 0x2A, {0x00, 0x10, 0x10}, DEF, 4, 16, JUMP, 0x0314},   // BBC FF10h, #0: clear
        {0x2A, 0x2A, {0x00, 0x10, 0x10}, ONES, 4, 12, FALL, 0},
        {0x2A, 0x2A, {0x0F, 0x10, 0x10}, DEF, 4, 14, JUMP, 0x0314},   // BBC 10h(r1), #7
        {0x2A, 0x2A, {0x0F, 0x10, 0x10}, ONES, 4, 10, FALL, 0},
        {0x2B, 0x2B, {0x00, 0x10, 0x10}, ONES, 4, 16, JUMP, 0x0314},  // BBS
        {0x2B, 0x2B, {0x00, 0x10, 0x10}, DEF, 4, 12, FALL, 0},
        {0x2B, 0x2B, {0x3A, 0x10, 0x10}, ONES, 4, 14, JUMP, 0x0314},
        {0x2B, 0x2B, {0x3A, 0x10, 0x10}, DEF, 4, 10, FALL, 0},
        {0x2A, 0x2B, {0x40, 0x10, 0x10}, DEF, 2, 0, ILL, 0},
        {0x2A, 0x2B, {0x80, 0x10, 0x10}, DEF, 2, 0, ILL, 0},
        {0x2A, 0x2B, {0xC0, 0x10, 0x10}, DEF, 2, 0, ILL, 0},
        {0x2C, 0x2C, {0x90}, DEF, 2, 6, FALL, 0},        // EXTS
        {0x2D, 0x2D, {0x55}, DEF, 2, 4, FALL, 0},        // DM #n
        {0x2E, 0x2E, {0x00}, DEF, 2, 4, FALL, 0},        // MOV PS0, #n
        {0x2F, 0x2F, {0x90, 0x01}, DEF, 3, 6, FALL, 0},  // BTST

        // ---- 30h-3Bh: 16-bit-pointer modes ----
        {0x30, 0x37, {0x00}, DEF, 2, 8, FALL, 0},              // ALU r0, @rr0
        {0x30, 0x37, {0x0A}, DEF, 2, 8, FALL, 0},              // ALU r1, @rr2
        {0x30, 0x37, {0x40}, DEF, 2, 13, FALL, 0},             // (rr0)+
        {0x30, 0x37, {0x4A}, DEF, 2, 13, FALL, 0},
        {0x30, 0x37, {0x8A, 0xE0, 0x00}, DEF, 4, 15, FALL, 0}, // E000h(rr2)
        {0x30, 0x37, {0x88, 0xE0, 0x00}, DEF, 4, 11, FALL, 0}, // E000h
        {0x30, 0x37, {0xC0}, DEF, 2, 13, FALL, 0},             // -(rr0)
        {0x30, 0x37, {0xCF}, DEF, 2, 13, FALL, 0},
        {0x38, 0x39, {0x0A}, DEF, 2, 8, FALL, 0},              // MOV r / 16-bit mode
        {0x38, 0x39, {0x4A}, DEF, 2, 13, FALL, 0},
        {0x38, 0x39, {0x8A, 0xE0, 0x00}, DEF, 4, 15, FALL, 0},
        {0x38, 0x39, {0x88, 0xE0, 0x00}, DEF, 4, 11, FALL, 0},
        {0x38, 0x39, {0xCA}, DEF, 2, 13, FALL, 0},
        {0x3A, 0x3B, {0x0A}, DEF, 2, 11, FALL, 0},             // MOVW rr / 16-bit mode
        {0x3A, 0x3B, {0x40}, DEF, 2, 16, FALL, 0},
        {0x3A, 0x3B, {0x8A, 0xE0, 0x00}, DEF, 4, 18, FALL, 0},
        {0x3A, 0x3B, {0x88, 0xE0, 0x00}, DEF, 4, 14, FALL, 0},
        {0x3A, 0x3B, {0xCA}, DEF, 2, 16, FALL, 0},

        // ---- 3Ch-3Fh ----
        {0x3C, 0x3C, {0x15}, DEF, 2, 7, FALL, 0},  // MOVW rr, rr
        {0x3C, 0x3C, {0x00}, DEF, 2, 7, FALL, 0},
        {0x3C, 0x3C, {0x52}, DEF, 2, 0, ILL, 0},
        {0x3C, 0x3C, {0x80}, DEF, 2, 0, ILL, 0},
        {0x3C, 0x3C, {0xC0}, DEF, 2, 0, ILL, 0},
        {0x3D, 0x3D, {0x90}, DEF, 2, 4, FALL, 0},  // DM R
        {0x3E, 0x3E, {0x02}, DEF, 2, 7, JUMP, 0x9090},               // JMP @rr2
        {0x3E, 0x3E, {0x00}, DEF, 2, 7, JUMP, 0x9090},               // JMP @rr0
        {0x3E, 0x3E, {0x40, 0xFF, 0x00}, DEF, 4, 15, JUMP, 0x0000},  // JMP @FF00h
        {0x3E, 0x3E, {0x40, 0xFF, 0x00}, ONES, 4, 15, JUMP, 0xFFFF},
        {0x3E, 0x3E, {0x48, 0xFF, 0x00}, ONES, 4, 19, JUMP, 0xFFFF}, // JMP @FF00h(r1)
        {0x3E, 0x3E, {0x78, 0xFF, 0x00}, DEF, 4, 19, JUMP, 0x0000},  // JMP @FF00h(r7)
        {0x3F, 0x3F, {0x02}, DEF, 2, 11, JUMP, 0x9090},              // CALL @rr2
        {0x3F, 0x3F, {0x02}, S16, 2, 14, JUMP, 0x9090},
        {0x3F, 0x3F, {0x40, 0xFF, 0x00}, ONES, 4, 19, JUMP, 0xFFFF}, // CALL @FF00h
        {0x3F, 0x3F, {0x40, 0xFF, 0x00}, S16, 4, 22, JUMP, 0x0000},
        {0x3F, 0x3F, {0x48, 0xFF, 0x00}, ONES, 4, 23, JUMP, 0xFFFF}, // CALL @FF00h(r1)
        {0x3F, 0x3F, {0x48, 0xFF, 0x00}, S16, 4, 26, JUMP, 0x0000},
        {0x3E, 0x3F, {0x08}, DEF, 2, 0, ILL, 0},  // mode 00 with bits 5-3 set
        {0x3E, 0x3F, {0x38}, DEF, 2, 0, ILL, 0},
        {0x3E, 0x3F, {0x41, 0xFF, 0x00}, DEF, 2, 0, ILL, 0},  // mode 01 with bits 2-0 set
        {0x3E, 0x3F, {0x4F, 0xFF, 0x00}, DEF, 2, 0, ILL, 0},
        {0x3E, 0x3F, {0x80, 0xFF, 0x00}, DEF, 2, 0, ILL, 0},
        {0x3E, 0x3F, {0x90, 0xFF, 0x00}, DEF, 2, 0, ILL, 0},
        {0x3E, 0x3F, {0xC0}, DEF, 2, 0, ILL, 0},
        {0x3E, 0x3F, {0xFF}, DEF, 2, 0, ILL, 0},

        // ---- 40h-4Fh ----
        {0x40, 0x47, {0x90, 0x91}, DEF, 3, 6, FALL, 0},  // ALU R, R
        {0x48, 0x48, {0x90, 0x91}, DEF, 3, 6, FALL, 0},  // MOV R, R
        {0x49, 0x49, {0x12, 0x34}, DEF, 3, 10, JUMP, 0x1234},  // CALL nnnn
        {0x49, 0x49, {0x12, 0x34}, S16, 3, 12, JUMP, 0x1234},
        {0x4A, 0x4A, {0x90, 0x92}, DEF, 3, 8, FALL, 0},        // MOVW RR, RR
        {0x4B, 0x4B, {0x90, 0x12, 0x34}, DEF, 4, 9, FALL, 0},  // MOVW RR, #nnnn
        {0x4C, 0x4C, {0x90, 0x92}, DEF, 3, 24, FALL, 0},       // MULT RR, R
        {0x4D, 0x4D, {0x05, 0x92}, DEF, 3, 24, FALL, 0},       // MULT RR, #n
        {0x4E, 0x4E, {0x03, 0x90}, DEF, 3, 6, FALL, 0},        // BMOV BF, R, #3
        {0x4E, 0x4E, {0x47, 0x90}, DEF, 3, 6, FALL, 0},        // BMOV R, #7, BF
        {0x4E, 0x4E, {0x80, 0x90}, DEF, 2, 0, ILL, 0},
        {0x4E, 0x4E, {0xC0, 0x90}, DEF, 2, 0, ILL, 0},
        {0x4E, 0x4E, {0x08, 0x90}, DEF, 2, 0, ILL, 0},
        {0x4E, 0x4E, {0x60, 0x90}, DEF, 2, 0, ILL, 0},
        {0x4F, 0x4F, {0x01, 0x90}, DEF, 3, 6, FALL, 0},        // BCMP
        {0x4F, 0x4F, {0x42, 0x90}, DEF, 3, 6, FALL, 0},        // BAND
        {0x4F, 0x4F, {0x83, 0x90}, DEF, 3, 6, FALL, 0},        // BOR
        {0x4F, 0x4F, {0xC4, 0x90}, DEF, 3, 6, FALL, 0},        // BXOR
        {0x4F, 0x4F, {0xC8, 0x90}, DEF, 2, 0, ILL, 0},
        {0x4F, 0x4F, {0x38, 0x90}, DEF, 2, 0, ILL, 0},

        // ---- 50h-5Fh ----
        {0x50, 0x57, {0x12, 0x90}, DEF, 3, 6, FALL, 0},  // ALU R, #n
        {0x58, 0x58, {0x12, 0x90}, DEF, 3, 6, FALL, 0},  // MOV R, #n
        {0x59, 0x59, {0x00, 0x00}, DEF, 1, 0, ILL, 0},
        {0x5A, 0x5A, {0x01, 0x12}, DEF, 3, 7, FALL, 0},        // CMP @r1, #n
        {0x5A, 0x5A, {0x00, 0x12}, DEF, 3, 7, FALL, 0},        // CMP @r0, #n
        {0x5A, 0x5A, {0x41, 0x12}, DEF, 3, 8, FALL, 0},        // (r1)+
        {0x5A, 0x5A, {0x80, 0x10, 0x12}, DEF, 4, 12, FALL, 0}, // FF10h
        {0x5A, 0x5A, {0x81, 0x10, 0x12}, DEF, 4, 9, FALL, 0},  // 10h(r1)
        {0x5A, 0x5A, {0xC1, 0x12}, DEF, 3, 8, FALL, 0},        // -(r1)
        {0x5B, 0x5B, {0x01, 0x12}, DEF, 3, 6, FALL, 0},        // MOV @r1, #n
        {0x5B, 0x5B, {0x41, 0x12}, DEF, 3, 7, FALL, 0},
        {0x5B, 0x5B, {0x80, 0x10, 0x12}, DEF, 4, 11, FALL, 0},
        {0x5B, 0x5B, {0x81, 0x10, 0x12}, DEF, 4, 8, FALL, 0},
        {0x5B, 0x5B, {0xC1, 0x12}, DEF, 3, 7, FALL, 0},
        {0x5A, 0x5B, {0x08, 0x12}, DEF, 2, 0, ILL, 0},
        {0x5A, 0x5B, {0x88, 0x10, 0x12}, DEF, 2, 0, ILL, 0},
        {0x5A, 0x5B, {0xF9, 0x12}, DEF, 2, 0, ILL, 0},
        {0x5C, 0x5C, {0x94, 0x92}, DEF, 3, 47, FALL, 0},   // DIV RR, RR (by zero)
        {0x5C, 0x5C, {0x94, 0x92}, ONES, 3, 47, FALL, 0},  // (by FFh)
        {0x5D, 0x5D, {0x00, 0x92}, DEF, 3, 44, FALL, 0},   // DIV RR, #0
        {0x5D, 0x5D, {0x10, 0x92}, DEF, 3, 44, FALL, 0},
        {0x5E, 0x5E, {0x90, 0x0F, 0x91}, DEF, 4, 9, FALL, 0},  // MOVM R, #m, R
        {0x5F, 0x5F, {0x90, 0x0F, 0x33}, DEF, 4, 8, FALL, 0},  // MOVM R, #m, #n

        // ---- 60h-6Fh: word operations ----
        {0x60, 0x60, {0x90, 0x92}, DEF, 3, 9, FALL, 0},
        {0x61, 0x64, {0x90, 0x92}, DEF, 3, 10, FALL, 0},
        {0x65, 0x67, {0x90, 0x92}, DEF, 3, 14, FALL, 0},
        {0x68, 0x68, {0x90, 0x12, 0x34}, DEF, 4, 9, FALL, 0},
        {0x69, 0x6C, {0x90, 0x12, 0x34}, DEF, 4, 10, FALL, 0},
        {0x6D, 0x6F, {0x90, 0x12, 0x34}, DEF, 4, 13, FALL, 0},

        // ---- 70h-7Fh ----
        {0x70, 0x77, {0x10}, DEF, 2, 10, JUMP, 0x0312},  // DBNZ: 90h -> 8Fh
        {0x70, 0x77, {0x10}, COUNT1, 2, 6, FALL, 0},     // 01h -> 00h
        {0x78, 0x7F, {0x12, 0x34}, DEF, 3, 6, FALL, 0},  // MOVW rr, #nnnn

        // ---- 80h-8Fh: bit branches on R ----
        {0x80, 0x87, {0x90, 0x10}, DEF, 3, 10, JUMP, 0x0313},  // BBC, bit clear
        {0x80, 0x87, {0x90, 0x10}, ONES, 3, 6, FALL, 0},
        {0x88, 0x8F, {0x90, 0x10}, ONES, 3, 10, JUMP, 0x0313}, // BBS, bit set
        {0x88, 0x8F, {0x90, 0x10}, DEF, 3, 6, FALL, 0},

        // ---- 90h-9Fh: JMP cc, 6 cycles taken or not ----
        {0x90, 0x90, {0x12, 0x34}, DEF, 3, 6, FALL, 0},      // F
        {0x90, 0x90, {0x12, 0x34}, PS_CZSV, 3, 6, FALL, 0},
        {0x91, 0x91, {0x12, 0x34}, DEF, 3, 6, FALL, 0},      // LT
        {0x91, 0x91, {0x12, 0x34}, PS_S, 3, 6, JUMP, 0x1234},
        {0x92, 0x92, {0x12, 0x34}, DEF, 3, 6, FALL, 0},      // LE
        {0x92, 0x92, {0x12, 0x34}, PS_CZSV, 3, 6, JUMP, 0x1234},
        {0x93, 0x93, {0x12, 0x34}, DEF, 3, 6, FALL, 0},      // ULE
        {0x93, 0x93, {0x12, 0x34}, PS_CZSV, 3, 6, JUMP, 0x1234},
        {0x94, 0x97, {0x12, 0x34}, DEF, 3, 6, FALL, 0},      // OV MI Z C
        {0x94, 0x97, {0x12, 0x34}, PS_CZSV, 3, 6, JUMP, 0x1234},
        {0x98, 0x98, {0x12, 0x34}, DEF, 3, 6, JUMP, 0x1234}, // T
        {0x98, 0x98, {0x12, 0x34}, PS_CZSV, 3, 6, JUMP, 0x1234},
        {0x99, 0x99, {0x12, 0x34}, DEF, 3, 6, JUMP, 0x1234}, // GE
        {0x99, 0x99, {0x12, 0x34}, PS_S, 3, 6, FALL, 0},
        {0x9A, 0x9F, {0x12, 0x34}, DEF, 3, 6, JUMP, 0x1234}, // GT UGT NOV PL NZ NC
        {0x9A, 0x9F, {0x12, 0x34}, PS_CZSV, 3, 6, FALL, 0},

        // ---- A0h-CFh ----
        {0xA0, 0xAF, {0x90}, DEF, 2, 4, FALL, 0},  // BCLR, BSET R, #b
        {0xB0, 0xBF, {0x90}, DEF, 2, 4, FALL, 0},  // MOV r, R / MOV R, r
        {0xC0, 0xCF, {0x12}, DEF, 2, 4, FALL, 0},  // MOV r, #n / MOV p, #n

        // ---- D0h-DFh: BR cc, 8 taken, 4 not ----
        {0xD0, 0xD0, {0x10}, DEF, 2, 4, FALL, 0},      // F
        {0xD0, 0xD0, {0x10}, PS_CZSV, 2, 4, FALL, 0},
        {0xD0, 0xD0, {0x10}, PS_S, 2, 4, FALL, 0},
        {0xD1, 0xD1, {0x10}, DEF, 2, 4, FALL, 0},      // LT
        {0xD1, 0xD1, {0x10}, PS_CZSV, 2, 4, FALL, 0},
        {0xD1, 0xD1, {0x10}, PS_S, 2, 8, JUMP, 0x0312},
        {0xD2, 0xD2, {0x10}, DEF, 2, 4, FALL, 0},      // LE
        {0xD2, 0xD2, {0x10}, PS_S, 2, 8, JUMP, 0x0312},
        {0xD2, 0xD2, {0x10}, PS_CZSV, 2, 8, JUMP, 0x0312},
        {0xD3, 0xD3, {0x10}, DEF, 2, 4, FALL, 0},      // ULE
        {0xD3, 0xD3, {0x10}, PS_S, 2, 4, FALL, 0},
        {0xD3, 0xD3, {0x10}, PS_CZSV, 2, 8, JUMP, 0x0312},
        {0xD4, 0xD4, {0x10}, DEF, 2, 4, FALL, 0},      // OV
        {0xD4, 0xD4, {0x10}, PS_CZSV, 2, 8, JUMP, 0x0312},
        {0xD5, 0xD5, {0x10}, DEF, 2, 4, FALL, 0},      // MI
        {0xD5, 0xD5, {0x10}, PS_S, 2, 8, JUMP, 0x0312},
        {0xD6, 0xD7, {0x10}, DEF, 2, 4, FALL, 0},      // Z C
        {0xD6, 0xD7, {0x10}, PS_S, 2, 4, FALL, 0},
        {0xD6, 0xD7, {0x10}, PS_CZSV, 2, 8, JUMP, 0x0312},
        {0xD8, 0xD8, {0x10}, DEF, 2, 8, JUMP, 0x0312}, // T
        {0xD8, 0xD8, {0x10}, PS_CZSV, 2, 8, JUMP, 0x0312},
        {0xD9, 0xD9, {0x10}, DEF, 2, 8, JUMP, 0x0312}, // GE
        {0xD9, 0xD9, {0x10}, PS_CZSV, 2, 8, JUMP, 0x0312},
        {0xD9, 0xD9, {0x10}, PS_S, 2, 4, FALL, 0},
        {0xDA, 0xDA, {0x10}, DEF, 2, 8, JUMP, 0x0312}, // GT
        {0xDA, 0xDA, {0x10}, PS_S, 2, 4, FALL, 0},
        {0xDA, 0xDA, {0x10}, PS_CZSV, 2, 4, FALL, 0},
        {0xDB, 0xDB, {0x10}, DEF, 2, 8, JUMP, 0x0312}, // UGT
        {0xDB, 0xDB, {0x10}, PS_S, 2, 8, JUMP, 0x0312},
        {0xDB, 0xDB, {0x10}, PS_CZSV, 2, 4, FALL, 0},
        {0xDC, 0xDC, {0x10}, DEF, 2, 8, JUMP, 0x0312}, // NOV
        {0xDC, 0xDC, {0x10}, PS_CZSV, 2, 4, FALL, 0},
        {0xDD, 0xDD, {0x10}, DEF, 2, 8, JUMP, 0x0312}, // PL
        {0xDD, 0xDD, {0x10}, PS_S, 2, 4, FALL, 0},
        {0xDE, 0xDF, {0x10}, DEF, 2, 8, JUMP, 0x0312}, // NZ NC
        {0xDE, 0xDF, {0x10}, PS_S, 2, 8, JUMP, 0x0312},
        {0xDE, 0xDF, {0x10}, PS_CZSV, 2, 4, FALL, 0},

        // ---- E0h-EFh: CALS 1000h | (opcode & 0Fh) << 8 | n ----
        {0xE0, 0xE0, {0x34}, DEF, 2, 9, JUMP, 0x1034},
        {0xE0, 0xE0, {0x34}, S16, 2, 12, JUMP, 0x1034},
        {0xE1, 0xE1, {0x34}, DEF, 2, 9, JUMP, 0x1134},
        {0xE2, 0xE2, {0x34}, DEF, 2, 9, JUMP, 0x1234},
        {0xE3, 0xE3, {0x34}, DEF, 2, 9, JUMP, 0x1334},
        {0xE4, 0xE4, {0x34}, DEF, 2, 9, JUMP, 0x1434},
        {0xE5, 0xE5, {0x20}, DEF, 2, 9, JUMP, 0x1520},
        {0xE6, 0xE6, {0x34}, DEF, 2, 9, JUMP, 0x1634},
        {0xE7, 0xE7, {0x34}, DEF, 2, 9, JUMP, 0x1734},
        {0xE8, 0xE8, {0x34}, DEF, 2, 9, JUMP, 0x1834},
        {0xE9, 0xE9, {0x34}, DEF, 2, 9, JUMP, 0x1934},
        {0xEA, 0xEA, {0x34}, DEF, 2, 9, JUMP, 0x1A34},
        {0xEB, 0xEB, {0x34}, DEF, 2, 9, JUMP, 0x1B34},
        {0xEC, 0xEC, {0x34}, DEF, 2, 9, JUMP, 0x1C34},
        {0xED, 0xED, {0x34}, DEF, 2, 9, JUMP, 0x1D34},
        {0xEE, 0xEE, {0x34}, DEF, 2, 9, JUMP, 0x1E34},
        {0xEF, 0xEF, {0xFF}, DEF, 2, 9, JUMP, 0x1FFF},
        {0xEF, 0xEF, {0xFF}, S16, 2, 12, JUMP, 0x1FFF},

        // ---- F0h-FFh ----
        {0xF0, 0xF1, {}, DEF, 1, 2, FALL, 0},  // STOP, HALT
        {0xF2, 0xF7, {0xFF}, DEF, 1, 0, ILL, 0},
        {0xF8, 0xF8, {}, DEF, 1, 8, JUMP, 0x9090},   // RET pops R0:R1
        {0xF8, 0xF8, {}, S16, 1, 10, JUMP, 0x9090},
        {0xF9, 0xF9, {}, DEF, 1, 10, JUMP, 0x9090},  // IRET pops PS1, then R1:R2
        {0xF9, 0xF9, {}, S16, 1, 12, JUMP, 0x9090},
        {0xFA, 0xFF, {}, DEF, 1, 2, FALL, 0},  // CLRC COMC SETC EI DI NOP
    };
    return rows;
}

TEST(OpcodeMap, EveryOpcodeAppearsInTheTable) {
    bool seen[256] = {};
    for (const Row& row : opcode_map())
        for (unsigned op = row.first; op <= row.last; ++op) seen[op] = true;
    for (unsigned op = 0; op < 256; ++op) EXPECT_TRUE(seen[op]) << std::hex << op;
}

class OpcodeMapTest : public CpuTest {};

TEST_F(OpcodeMapTest, LengthsAndCyclesOfEveryForm) {
    for (const Row& row : opcode_map()) {
        for (unsigned op = row.first; op <= row.last; ++op) {
            apply(row.setup);
            load_code(AT, {static_cast<uint8_t>(op)});
            for (std::size_t i = 0; i < row.ops.size(); ++i) poke(static_cast<uint16_t>(AT + 1 + i), row.ops[i]);
            // The byte after the form, where a shorter decode would go on reading.
            poke(static_cast<uint16_t>(AT + 1 + row.ops.size()), 0xFF);
            cycle_counter = 100;
            cpu_step();
            const unsigned cycles = static_cast<uint16_t>(cycle_counter - 100);

            std::ostringstream form;
            form << std::hex << std::uppercase << "opcode " << op << "h, bytes";
            for (uint8_t b : row.ops) form << ' ' << unsigned(b);
            form << ", setup " << unsigned(row.setup);
            SCOPED_TRACE(form.str());

            EXPECT_EQ(cycles, row.cycles);
            switch (row.next) {
            case FALL:
                EXPECT_EQ(pc, AT + row.len) << "bytes consumed";
                break;
            case JUMP:
                EXPECT_EQ(pc, row.target) << "branch target";
                // A call pushes the address after its bytes: the length check.
                if (op == 0x49 || op == 0x3F || (op & 0xF0) == 0xE0) {
                    const uint16_t ret = reg_file[SYS] & 0x40 ? peek_word(0xFFFE) : peek_word(0x00FE);
                    EXPECT_EQ(ret, AT + row.len) << "return address";
                }
                break;
            case ILL:
                EXPECT_TRUE(nmi_entered()) << "illegal form";
                EXPECT_EQ(nmi_return_address(), AT + row.len) << "bytes consumed before the fault";
                break;
            }
        }
    }
}

}  // namespace
