// The instruction set in text, beside the CPU that runs it: for every opcode its
// mnemonic, its operand form and the extra values a disassembly shows. The disassembler
// decodes by it and the assembler encodes by it, so the two speak exactly the same
// language as the machine's own opcode map.
#pragma once
#include <cstdint>
#include <string>

// Operand forms of the opcode map; the names give the operands in text order
// (destination first). R/RR are register-space operands, r/rr working registers and
// pairs, M8/M16 the 8-bit- and 16-bit-pointer memory modes of the mode byte.
enum Form : uint8_t {
    F_NONE,         // no operands
    F_ILLEGAL,      // illegal opcode, 1 byte
    F_ILLEGAL3,     // CMP / MOV memory, #n: executed, but shown as illegal of 3 bytes
    F_R,            // R(byte 1)
    F_RR,           // RR(byte 1)
    F_ALU_REGS,     // r(byte 1 bits 5-3), r(byte 1 bits 2-0)
    F_IND_LOW,      // CLR .. SRL @r, by byte 1 bits 2-0
    F_IND_HIGH,     // INC .. POP @r, by byte 1 bits 2-0
    F_BIT_MEM,      // n(rX) or FFnnh, #b
    F_R_M8,         // r, 8-bit mode
    F_M8_R,         // 8-bit mode, r
    F_BB_MEM,       // n(rX) or FFnnh, #b, rel8
    F_IMM8,         // #n(byte 1)
    F_PS0,          // PS0, #n(byte 1)
    F_R_IMM8,       // R(byte 1), #n(byte 2)
    F_R_M16,        // r, 16-bit mode (byte data)
    F_M16_R,        // 16-bit mode, r
    F_RR_M16,       // rr, 16-bit mode (word data)
    F_M16_RR,       // 16-bit mode, rr
    F_PAIRS,        // rr(byte 1 bits 5-3), rr(byte 1 bits 2-0)
    F_JUMP,         // @rr, @nnnn or @nnnn(rX)
    F_R2_R1,        // R(byte 2), R(byte 1)
    F_ADDR16,       // nnnn(bytes 1-2)
    F_RR2_RR1,      // RR(byte 2), RR(byte 1)
    F_RR_IMM16,     // RR(byte 1), #nnnn(bytes 2-3)
    F_RR2_R1,       // RR(byte 2), R(byte 1)
    F_RR2_IMM8,     // RR(byte 2), #n(byte 1)
    F_BMOV,         // BF, R, #b or R, #b, BF
    F_BFLAG,        // BCMP / BAND BF, R, #b; BOR / BXOR R, #b, BF
    F_R2_IMM8,      // R(byte 2), #n(byte 1)
    F_MOVM_R,       // R(byte 1), #n(byte 2), R(byte 3)
    F_MOVM_IMM,     // R(byte 1), #n(byte 2), #n(byte 3)
    F_DBNZ,         // r(opcode & 7), rel8(byte 1)
    F_PAIR_IMM16,   // rr(opcode & 7), #nnnn(bytes 1-2)
    F_BB_REG,       // R(byte 1), #b(opcode & 7), rel8(byte 2)
    F_JMP_CC,       // cc(opcode & 0Fh), nnnn(bytes 1-2)
    F_BIT_REG,      // R(byte 1), #b(opcode & 7)
    F_LOW_R,        // r(opcode & 7), R(byte 1)
    F_R_LOW,        // R(byte 1), r(opcode & 7)
    F_LOW_IMM8,     // r(opcode & 7), #n(byte 1)
    F_PORT_IMM8,    // p(10h + (opcode & 7)), #n(byte 1)
    F_BR_CC,        // cc(opcode & 0Fh), rel8(byte 1)
    F_CALS,         // 1000h | (opcode & 0Fh) << 8 | byte 1
};

// Values entries appended after the operands'.
enum Extra : uint8_t { X_NONE, X_STACK1, X_STACK2, X_STACK2_PAIR, X_STACK3, X_FLAGS };

struct OpcodeInfo {
    const char* mnemonic;  // with its trailing blank where operands follow
    Form form;
    Extra extra;
};

// The opcode map, one row per high nibble.
extern const OpcodeInfo instruction_forms[256];
// Single-operand names by operation number (00h-0Fh by opcode & 0Fh; 1Ah/1Bh by byte 1).
extern const char* const single_names[16];
// BCMP, BAND, BOR, BXOR by bits 7-6 of byte 1 of opcode 4Fh.
extern const char* const bit_flag_names[4];
// The conditions of JMP cc and BR cc by the low nibble of the opcode.
extern const char* const condition_names[16];

// A number as the disassembly writes it, read by the assembler and the debugger's
// console: decimal digits ("010" is ten), hexadecimal digits ending in h ("0Ah", "FFh",
// "1A2Ch"), or 0x / 0b prefixed. False for anything else, or a value above FFFFFFFFh.
bool number_word(const std::string& word, int64_t& value);
