// The opcode handlers, one header per instruction family, and the opcode map that
// names the handler of every opcode. The map builds both dispatchers: opcode_table
// (cpu/opcode_table.cpp) and the switch of the loop's plain run (cpu/plain_run.cpp).
#pragma once

#include "cpu/bits.h"            // BCLR BSET BBC BBS, the BF instructions
#include "cpu/branches.h"        // BR JMP DBNZ CALL CALS RET IRET
#include "cpu/byte_alu.h"        // CMP ADD SUB ADC SBC AND OR XOR on bytes
#include "cpu/control.h"         // STOP HALT CLRC COMC SETC EI DI NOP, illegal opcodes
#include "cpu/jumps.h"           // JMP and CALL through a pair or a vector
#include "cpu/memory_alu.h"      // byte ALU with a memory operand
#include "cpu/memory_bits.h"     // BBC BBS on memory, BTST, EXTS, DM
#include "cpu/memory_moves.h"    // loads, stores and pair moves through the memory modes
#include "cpu/moves.h"           // register moves, immediates, MOVM, PUSHW, POPW
#include "cpu/single_operand.h"  // CLR NEG COM shifts INC DEC DA SWAP PUSH POP
#include "cpu/word_alu.h"        // word ALU, MULT, DIV

// X(opcode, handler) for every opcode, one row per high nibble.
// clang-format off
#define ZX_OPCODE_MAP(X) \
    /* 0X */ X(0x00, op_00)      X(0x01, op_01)      X(0x02, op_02)      X(0x03, op_03)      X(0x04, op_04)      X(0x05, op_05)      X(0x06, op_06)      X(0x07, op_07)      X(0x08, op_08)      X(0x09, op_09)      X(0x0A, op_0A)      X(0x0B, op_0B)      X(0x0C, op_0C)      X(0x0D, op_0D)      X(0x0E, op_0E)      X(0x0F, op_0F)      \
    /* 1X */ X(0x10, op_10)      X(0x11, op_11)      X(0x12, op_12)      X(0x13, op_13)      X(0x14, op_14)      X(0x15, op_15)      X(0x16, op_16)      X(0x17, op_17)      X(0x18, op_18)      X(0x19, op_19)      X(0x1A, op_1A)      X(0x1B, op_1B)      X(0x1C, op_1C)      X(0x1D, op_1D)      X(0x1E, op_1E)      X(0x1F, op_1F)      \
    /* 2X */ X(0x20, op_20)      X(0x21, op_21)      X(0x22, op_22)      X(0x23, op_23)      X(0x24, op_24)      X(0x25, op_25)      X(0x26, op_26)      X(0x27, op_27)      X(0x28, op_28)      X(0x29, op_29)      X(0x2A, op_2A)      X(0x2B, op_2B)      X(0x2C, op_2C)      X(0x2D, op_2D)      X(0x2E, op_2E)      X(0x2F, op_2F)      \
    /* 3X */ X(0x30, op_30)      X(0x31, op_31)      X(0x32, op_32)      X(0x33, op_33)      X(0x34, op_34)      X(0x35, op_35)      X(0x36, op_36)      X(0x37, op_37)      X(0x38, op_38)      X(0x39, op_39)      X(0x3A, op_3A)      X(0x3B, op_3B)      X(0x3C, op_3C)      X(0x3D, op_3D)      X(0x3E, op_3E)      X(0x3F, op_3F)      \
    /* 4X */ X(0x40, op_40)      X(0x41, op_41)      X(0x42, op_42)      X(0x43, op_43)      X(0x44, op_44)      X(0x45, op_45)      X(0x46, op_46)      X(0x47, op_47)      X(0x48, op_48)      X(0x49, op_49)      X(0x4A, op_4A)      X(0x4B, op_4B)      X(0x4C, op_4C)      X(0x4D, op_4D)      X(0x4E, op_4E)      X(0x4F, op_4F)      \
    /* 5X */ X(0x50, op_50)      X(0x51, op_51)      X(0x52, op_52)      X(0x53, op_53)      X(0x54, op_54)      X(0x55, op_55)      X(0x56, op_56)      X(0x57, op_57)      X(0x58, op_58)      X(0x59, op_illegal) X(0x5A, op_5A)      X(0x5B, op_5B)      X(0x5C, op_5C)      X(0x5D, op_5D)      X(0x5E, op_5E)      X(0x5F, op_5F)      \
    /* 6X */ X(0x60, op_60)      X(0x61, op_61)      X(0x62, op_62)      X(0x63, op_63)      X(0x64, op_64)      X(0x65, op_65)      X(0x66, op_66)      X(0x67, op_67)      X(0x68, op_68)      X(0x69, op_69)      X(0x6A, op_6A)      X(0x6B, op_6B)      X(0x6C, op_6C)      X(0x6D, op_6D)      X(0x6E, op_6E)      X(0x6F, op_6F)      \
    /* 7X */ X(0x70, op_70_77)   X(0x71, op_70_77)   X(0x72, op_70_77)   X(0x73, op_70_77)   X(0x74, op_70_77)   X(0x75, op_70_77)   X(0x76, op_70_77)   X(0x77, op_70_77)   X(0x78, op_78_7F)   X(0x79, op_78_7F)   X(0x7A, op_78_7F)   X(0x7B, op_78_7F)   X(0x7C, op_78_7F)   X(0x7D, op_78_7F)   X(0x7E, op_78_7F)   X(0x7F, op_78_7F)   \
    /* 8X */ X(0x80, op_80_87)   X(0x81, op_80_87)   X(0x82, op_80_87)   X(0x83, op_80_87)   X(0x84, op_80_87)   X(0x85, op_80_87)   X(0x86, op_80_87)   X(0x87, op_80_87)   X(0x88, op_88_8F)   X(0x89, op_88_8F)   X(0x8A, op_88_8F)   X(0x8B, op_88_8F)   X(0x8C, op_88_8F)   X(0x8D, op_88_8F)   X(0x8E, op_88_8F)   X(0x8F, op_88_8F)   \
    /* 9X */ X(0x90, op_90_9F)   X(0x91, op_90_9F)   X(0x92, op_90_9F)   X(0x93, op_90_9F)   X(0x94, op_90_9F)   X(0x95, op_90_9F)   X(0x96, op_90_9F)   X(0x97, op_90_9F)   X(0x98, op_90_9F)   X(0x99, op_90_9F)   X(0x9A, op_90_9F)   X(0x9B, op_90_9F)   X(0x9C, op_90_9F)   X(0x9D, op_90_9F)   X(0x9E, op_90_9F)   X(0x9F, op_90_9F)   \
    /* AX */ X(0xA0, op_A0_A7)   X(0xA1, op_A0_A7)   X(0xA2, op_A0_A7)   X(0xA3, op_A0_A7)   X(0xA4, op_A0_A7)   X(0xA5, op_A0_A7)   X(0xA6, op_A0_A7)   X(0xA7, op_A0_A7)   X(0xA8, op_A8_AF)   X(0xA9, op_A8_AF)   X(0xAA, op_A8_AF)   X(0xAB, op_A8_AF)   X(0xAC, op_A8_AF)   X(0xAD, op_A8_AF)   X(0xAE, op_A8_AF)   X(0xAF, op_A8_AF)   \
    /* BX */ X(0xB0, op_B0_B7)   X(0xB1, op_B0_B7)   X(0xB2, op_B0_B7)   X(0xB3, op_B0_B7)   X(0xB4, op_B0_B7)   X(0xB5, op_B0_B7)   X(0xB6, op_B0_B7)   X(0xB7, op_B0_B7)   X(0xB8, op_B8_BF)   X(0xB9, op_B8_BF)   X(0xBA, op_B8_BF)   X(0xBB, op_B8_BF)   X(0xBC, op_B8_BF)   X(0xBD, op_B8_BF)   X(0xBE, op_B8_BF)   X(0xBF, op_B8_BF)   \
    /* CX */ X(0xC0, op_C0_C7)   X(0xC1, op_C0_C7)   X(0xC2, op_C0_C7)   X(0xC3, op_C0_C7)   X(0xC4, op_C0_C7)   X(0xC5, op_C0_C7)   X(0xC6, op_C0_C7)   X(0xC7, op_C0_C7)   X(0xC8, op_C8_CF)   X(0xC9, op_C8_CF)   X(0xCA, op_C8_CF)   X(0xCB, op_C8_CF)   X(0xCC, op_C8_CF)   X(0xCD, op_C8_CF)   X(0xCE, op_C8_CF)   X(0xCF, op_C8_CF)   \
    /* DX */ X(0xD0, op_D0)      X(0xD1, op_D1)      X(0xD2, op_D2)      X(0xD3, op_D3)      X(0xD4, op_D4)      X(0xD5, op_D5)      X(0xD6, op_D6)      X(0xD7, op_D7)      X(0xD8, op_D8)      X(0xD9, op_D9)      X(0xDA, op_DA)      X(0xDB, op_DB)      X(0xDC, op_DC)      X(0xDD, op_DD)      X(0xDE, op_DE)      X(0xDF, op_DF)      \
    /* EX */ X(0xE0, op_E0_EF)   X(0xE1, op_E0_EF)   X(0xE2, op_E0_EF)   X(0xE3, op_E0_EF)   X(0xE4, op_E0_EF)   X(0xE5, op_E0_EF)   X(0xE6, op_E0_EF)   X(0xE7, op_E0_EF)   X(0xE8, op_E0_EF)   X(0xE9, op_E0_EF)   X(0xEA, op_E0_EF)   X(0xEB, op_E0_EF)   X(0xEC, op_E0_EF)   X(0xED, op_E0_EF)   X(0xEE, op_E0_EF)   X(0xEF, op_E0_EF)   \
    /* FX */ X(0xF0, op_F0)      X(0xF1, op_F1)      X(0xF2, op_illegal) X(0xF3, op_illegal) X(0xF4, op_illegal) X(0xF5, op_illegal) X(0xF6, op_illegal) X(0xF7, op_illegal) X(0xF8, op_F8)      X(0xF9, op_F9)      X(0xFA, op_FA)      X(0xFB, op_FB)      X(0xFC, op_FC)      X(0xFD, op_FD)      X(0xFE, op_FE)      X(0xFF, op_FF)
// clang-format on
