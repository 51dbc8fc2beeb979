// The opcode handlers, one header per instruction family, and the opcode map that
// names the handler of every opcode. The map builds both dispatchers: opcode_table
// (cpu/opcode_table.cpp) and the switch of the loop's plain run (cpu/plain_run.cpp).
#pragma once

#include "cpu/bits.h"            // BCLR BSET on R and memory, BBC BBS on R, BMOV, BCMP BAND BOR BXOR
#include "cpu/branches.h"        // BR cc, JMP cc, DBNZ, CALL nnnn, CALS, RET, IRET
#include "cpu/byte_alu.h"        // CMP ADD SUB ADC SBC AND OR XOR: r, r; R, R; R, #n; CMP m8, #n
#include "cpu/control.h"         // STOP HALT CLRC COMC SETC EI DI NOP, illegal opcodes
#include "cpu/jumps.h"           // JMP and CALL through a pair or a vector
#include "cpu/memory_alu.h"      // the byte ALU with an m8 or m16 operand
#include "cpu/memory_bits.h"     // BBC BBS on memory, BTST, EXTS, DM
#include "cpu/memory_moves.h"    // MOV and MOVW through the memory modes, MOVW rr, rr and MOV PS0, #n
#include "cpu/moves.h"           // MOV on R, r and p, MOV m8, #n, MOVM, MOVW on RR and rr, #nnnn, PUSHW POPW
#include "cpu/single_operand.h"  // CLR NEG COM shifts INC DEC DA SWAP PUSH POP, on R and @r
#include "cpu/word_alu.h"        // word ALU, INCW, DECW, MULT, DIV

// X(opcode, handler) for every opcode, one row per high nibble. A handler is named by its
// mnemonic, then by its operands, destination first, where one mnemonic has several
// handlers: r and rr a working register and pair, reg a register-space byte or word (R,
// RR), imm an immediate, m8 and m16 the 8-bit- and 16-bit-pointer modes of the mode byte,
// mem n(rX) or FFnnh, ind a pointer or vector (@r for single_ind_low, CLR to SRL, and
// single_ind_high, INC to POP), p a port, cc the condition in the opcode. Opcodes that
// share a handler decode their operand bits from the opcode.
// clang-format off
#define ZX_OPCODE_MAP(X) \
    /* 0X */ X(0x00, clr_reg)      X(0x01, neg_reg)      X(0x02, com_reg)      X(0x03, rr_reg)       X(0x04, rl_reg)       X(0x05, rrc_reg)      X(0x06, rlc_reg)     X(0x07, srl_reg)      X(0x08, inc_reg)      X(0x09, dec_reg)      X(0x0A, sra_reg)        X(0x0B, sll_reg)         X(0x0C, da_reg)       X(0x0D, swap_reg)     X(0x0E, push_reg)     X(0x0F, pop_reg)      \
    /* 1X */ X(0x10, cmp_r_r)      X(0x11, add_r_r)      X(0x12, sub_r_r)      X(0x13, adc_r_r)      X(0x14, sbc_r_r)      X(0x15, and_r_r)      X(0x16, or_r_r)      X(0x17, xor_r_r)      X(0x18, incw)         X(0x19, decw)         X(0x1A, single_ind_low) X(0x1B, single_ind_high) X(0x1C, bclr_mem)     X(0x1D, bset_mem)     X(0x1E, pushw)        X(0x1F, popw)         \
    /* 2X */ X(0x20, cmp_r_m8)     X(0x21, add_r_m8)     X(0x22, sub_r_m8)     X(0x23, adc_r_m8)     X(0x24, sbc_r_m8)     X(0x25, and_r_m8)     X(0x26, or_r_m8)     X(0x27, xor_r_m8)     X(0x28, mov_r_m8)     X(0x29, mov_m8_r)     X(0x2A, bbc_mem)        X(0x2B, bbs_mem)         X(0x2C, exts)         X(0x2D, dm_imm)       X(0x2E, mov_ps0_imm)  X(0x2F, btst)         \
    /* 3X */ X(0x30, cmp_r_m16)    X(0x31, add_r_m16)    X(0x32, sub_r_m16)    X(0x33, adc_r_m16)    X(0x34, sbc_r_m16)    X(0x35, and_r_m16)    X(0x36, or_r_m16)    X(0x37, xor_r_m16)    X(0x38, mov_r_m16)    X(0x39, mov_m16_r)    X(0x3A, movw_rr_m16)    X(0x3B, movw_m16_rr)     X(0x3C, movw_rr_rr)   X(0x3D, dm_reg)       X(0x3E, jmp_ind)      X(0x3F, call_ind)     \
    /* 4X */ X(0x40, cmp_reg_reg)  X(0x41, add_reg_reg)  X(0x42, sub_reg_reg)  X(0x43, adc_reg_reg)  X(0x44, sbc_reg_reg)  X(0x45, and_reg_reg)  X(0x46, or_reg_reg)  X(0x47, xor_reg_reg)  X(0x48, mov_reg_reg)  X(0x49, call)         X(0x4A, movw_reg_reg)   X(0x4B, movw_reg_imm)    X(0x4C, mult_reg_reg) X(0x4D, mult_reg_imm) X(0x4E, bmov)         X(0x4F, bflag)        \
    /* 5X */ X(0x50, cmp_reg_imm)  X(0x51, add_reg_imm)  X(0x52, sub_reg_imm)  X(0x53, adc_reg_imm)  X(0x54, sbc_reg_imm)  X(0x55, and_reg_imm)  X(0x56, or_reg_imm)  X(0x57, xor_reg_imm)  X(0x58, mov_reg_imm)  X(0x59, illegal)      X(0x5A, cmp_m8_imm)     X(0x5B, mov_m8_imm)      X(0x5C, div_reg_reg)  X(0x5D, div_reg_imm)  X(0x5E, movm_reg_reg) X(0x5F, movm_reg_imm) \
    /* 6X */ X(0x60, cmpw_reg_reg) X(0x61, addw_reg_reg) X(0x62, subw_reg_reg) X(0x63, adcw_reg_reg) X(0x64, sbcw_reg_reg) X(0x65, andw_reg_reg) X(0x66, orw_reg_reg) X(0x67, xorw_reg_reg) X(0x68, cmpw_reg_imm) X(0x69, addw_reg_imm) X(0x6A, subw_reg_imm)   X(0x6B, adcw_reg_imm)    X(0x6C, sbcw_reg_imm) X(0x6D, andw_reg_imm) X(0x6E, orw_reg_imm)  X(0x6F, xorw_reg_imm) \
    /* 7X */ X(0x70, dbnz_r)       X(0x71, dbnz_r)       X(0x72, dbnz_r)       X(0x73, dbnz_r)       X(0x74, dbnz_r)       X(0x75, dbnz_r)       X(0x76, dbnz_r)      X(0x77, dbnz_r)       X(0x78, movw_rr_imm)  X(0x79, movw_rr_imm)  X(0x7A, movw_rr_imm)    X(0x7B, movw_rr_imm)     X(0x7C, movw_rr_imm)  X(0x7D, movw_rr_imm)  X(0x7E, movw_rr_imm)  X(0x7F, movw_rr_imm)  \
    /* 8X */ X(0x80, bbc_reg)      X(0x81, bbc_reg)      X(0x82, bbc_reg)      X(0x83, bbc_reg)      X(0x84, bbc_reg)      X(0x85, bbc_reg)      X(0x86, bbc_reg)     X(0x87, bbc_reg)      X(0x88, bbs_reg)      X(0x89, bbs_reg)      X(0x8A, bbs_reg)        X(0x8B, bbs_reg)         X(0x8C, bbs_reg)      X(0x8D, bbs_reg)      X(0x8E, bbs_reg)      X(0x8F, bbs_reg)      \
    /* 9X */ X(0x90, jmp_cc)       X(0x91, jmp_cc)       X(0x92, jmp_cc)       X(0x93, jmp_cc)       X(0x94, jmp_cc)       X(0x95, jmp_cc)       X(0x96, jmp_cc)      X(0x97, jmp_cc)       X(0x98, jmp_cc)       X(0x99, jmp_cc)       X(0x9A, jmp_cc)         X(0x9B, jmp_cc)          X(0x9C, jmp_cc)       X(0x9D, jmp_cc)       X(0x9E, jmp_cc)       X(0x9F, jmp_cc)       \
    /* AX */ X(0xA0, bclr_reg)     X(0xA1, bclr_reg)     X(0xA2, bclr_reg)     X(0xA3, bclr_reg)     X(0xA4, bclr_reg)     X(0xA5, bclr_reg)     X(0xA6, bclr_reg)    X(0xA7, bclr_reg)     X(0xA8, bset_reg)     X(0xA9, bset_reg)     X(0xAA, bset_reg)       X(0xAB, bset_reg)        X(0xAC, bset_reg)     X(0xAD, bset_reg)     X(0xAE, bset_reg)     X(0xAF, bset_reg)     \
    /* BX */ X(0xB0, mov_r_reg)    X(0xB1, mov_r_reg)    X(0xB2, mov_r_reg)    X(0xB3, mov_r_reg)    X(0xB4, mov_r_reg)    X(0xB5, mov_r_reg)    X(0xB6, mov_r_reg)   X(0xB7, mov_r_reg)    X(0xB8, mov_reg_r)    X(0xB9, mov_reg_r)    X(0xBA, mov_reg_r)      X(0xBB, mov_reg_r)       X(0xBC, mov_reg_r)    X(0xBD, mov_reg_r)    X(0xBE, mov_reg_r)    X(0xBF, mov_reg_r)    \
    /* CX */ X(0xC0, mov_r_imm)    X(0xC1, mov_r_imm)    X(0xC2, mov_r_imm)    X(0xC3, mov_r_imm)    X(0xC4, mov_r_imm)    X(0xC5, mov_r_imm)    X(0xC6, mov_r_imm)   X(0xC7, mov_r_imm)    X(0xC8, mov_p_imm)    X(0xC9, mov_p_imm)    X(0xCA, mov_p_imm)      X(0xCB, mov_p_imm)       X(0xCC, mov_p_imm)    X(0xCD, mov_p_imm)    X(0xCE, mov_p_imm)    X(0xCF, mov_p_imm)    \
    /* DX */ X(0xD0, br_f)         X(0xD1, br_lt)        X(0xD2, br_le)        X(0xD3, br_ule)       X(0xD4, br_ov)        X(0xD5, br_mi)        X(0xD6, br_z)        X(0xD7, br_c)         X(0xD8, br_t)         X(0xD9, br_ge)        X(0xDA, br_gt)          X(0xDB, br_ugt)          X(0xDC, br_nov)       X(0xDD, br_pl)        X(0xDE, br_nz)        X(0xDF, br_nc)        \
    /* EX */ X(0xE0, cals)         X(0xE1, cals)         X(0xE2, cals)         X(0xE3, cals)         X(0xE4, cals)         X(0xE5, cals)         X(0xE6, cals)        X(0xE7, cals)         X(0xE8, cals)         X(0xE9, cals)         X(0xEA, cals)           X(0xEB, cals)            X(0xEC, cals)         X(0xED, cals)         X(0xEE, cals)         X(0xEF, cals)         \
    /* FX */ X(0xF0, stop)         X(0xF1, halt)         X(0xF2, illegal)      X(0xF3, illegal)      X(0xF4, illegal)      X(0xF5, illegal)      X(0xF6, illegal)     X(0xF7, illegal)      X(0xF8, ret)          X(0xF9, iret)         X(0xFA, clrc)           X(0xFB, comc)            X(0xFC, setc)         X(0xFD, ei)           X(0xFE, di)           X(0xFF, nop)
// clang-format on
