/*
 * Holds the constant text tables of the instruction set and the parser for numbers written in that
 * text. The main table is indexed directly by opcode, and a row whose mnemonic is empty but whose
 * form is legal gets its name from one of the smaller tables, picked by bits of byte 1. Condition
 * names are a separate table because JMP and BR rows carry just the mnemonic. The number parser
 * uses none of the tables: it settles the base from the suffix or prefix of a word, then passes
 * the bare digits to one shared routine that checks and accumulates them.
 */
#include "cpu/instruction_forms.h"

// The position of a row is its opcode, so the order must stay in step with ZX_OPCODE_MAP; nothing
// here checks that. An omitted row still compiles: each later opcode takes its neighbour's entry
// and FFh ends up with a null mnemonic. Empty mnemonics mark the illegal forms and also 1Ah, 1Bh
// and 4Fh, whose names depend on byte 1. 5Ah and 5Bh have handlers in the map but are listed here
// as illegal. MOV PS0 has its first operand inside the mnemonic and so no trailing blank.
const OpcodeInfo instruction_forms[256] = {
    /* 0X */
    {"CLR ", F_R, X_NONE},             {"NEG ", F_R, X_NONE},             {"COM ", F_R, X_NONE},             {"RR ", F_R, X_NONE},              {"RL ", F_R, X_NONE},              {"RRC ", F_R, X_NONE},             {"RLC ", F_R, X_NONE},             {"SRL ", F_R, X_NONE},
    {"INC ", F_R, X_NONE},             {"DEC ", F_R, X_NONE},             {"SRA ", F_R, X_NONE},             {"SLL ", F_R, X_NONE},             {"DA ", F_R, X_NONE},              {"SWAP ", F_R, X_NONE},            {"PUSH ", F_R, X_STACK1},          {"POP ", F_R, X_STACK1},
    /* 1X */
    {"CMP ", F_ALU_REGS, X_NONE},      {"ADD ", F_ALU_REGS, X_NONE},      {"SUB ", F_ALU_REGS, X_NONE},      {"ADC ", F_ALU_REGS, X_NONE},      {"SBC ", F_ALU_REGS, X_NONE},      {"AND ", F_ALU_REGS, X_NONE},      {"OR ", F_ALU_REGS, X_NONE},       {"XOR ", F_ALU_REGS, X_NONE},
    {"INCW ", F_RR, X_NONE},           {"DECW ", F_RR, X_NONE},           {"", F_IND_LOW, X_NONE},           {"", F_IND_HIGH, X_NONE},          {"BCLR ", F_BIT_MEM, X_NONE},      {"BSET ", F_BIT_MEM, X_NONE},      {"PUSHW ", F_RR, X_STACK2},        {"POPW ", F_RR, X_STACK2},
    /* 2X */
    {"CMP ", F_R_M8, X_NONE},          {"ADD ", F_R_M8, X_NONE},          {"SUB ", F_R_M8, X_NONE},          {"ADC ", F_R_M8, X_NONE},          {"SBC ", F_R_M8, X_NONE},          {"AND ", F_R_M8, X_NONE},          {"OR ", F_R_M8, X_NONE},           {"XOR ", F_R_M8, X_NONE},
    {"MOV ", F_R_M8, X_NONE},          {"MOV ", F_M8_R, X_NONE},          {"BBC ", F_BB_MEM, X_NONE},        {"BBS ", F_BB_MEM, X_NONE},        {"EXTS ", F_RR, X_NONE},           {"DM ", F_IMM8, X_NONE},           {"MOV PS0", F_PS0, X_NONE},        {"BTST ", F_R_IMM8, X_NONE},
    /* 3X */
    {"CMP ", F_R_M16, X_NONE},         {"ADD ", F_R_M16, X_NONE},         {"SUB ", F_R_M16, X_NONE},         {"ADC ", F_R_M16, X_NONE},         {"SBC ", F_R_M16, X_NONE},         {"AND ", F_R_M16, X_NONE},         {"OR ", F_R_M16, X_NONE},          {"XOR ", F_R_M16, X_NONE},
    {"MOV ", F_R_M16, X_NONE},         {"MOV ", F_M16_R, X_NONE},         {"MOVW ", F_RR_M16, X_NONE},       {"MOVW ", F_M16_RR, X_NONE},       {"MOVW ", F_PAIRS, X_NONE},        {"DM ", F_R, X_NONE},              {"JMP ", F_JUMP, X_NONE},          {"CALL ", F_JUMP, X_STACK2_PAIR},
    /* 4X */
    {"CMP ", F_R2_R1, X_NONE},         {"ADD ", F_R2_R1, X_NONE},         {"SUB ", F_R2_R1, X_NONE},         {"ADC ", F_R2_R1, X_NONE},         {"SBC ", F_R2_R1, X_NONE},         {"AND ", F_R2_R1, X_NONE},         {"OR ", F_R2_R1, X_NONE},          {"XOR ", F_R2_R1, X_NONE},
    {"MOV ", F_R2_R1, X_NONE},         {"CALL ", F_ADDR16, X_STACK2},     {"MOVW ", F_RR2_RR1, X_NONE},      {"MOVW ", F_RR_IMM16, X_NONE},     {"MULT ", F_RR2_R1, X_NONE},       {"MULT ", F_RR2_IMM8, X_NONE},     {"BMOV ", F_BMOV, X_NONE},         {"", F_BFLAG, X_NONE},
    /* 5X */
    {"CMP ", F_R2_IMM8, X_NONE},       {"ADD ", F_R2_IMM8, X_NONE},       {"SUB ", F_R2_IMM8, X_NONE},       {"ADC ", F_R2_IMM8, X_NONE},       {"SBC ", F_R2_IMM8, X_NONE},       {"AND ", F_R2_IMM8, X_NONE},       {"OR ", F_R2_IMM8, X_NONE},        {"XOR ", F_R2_IMM8, X_NONE},
    {"MOV ", F_R2_IMM8, X_NONE},       {"", F_ILLEGAL, X_NONE},           {"", F_ILLEGAL3, X_NONE},          {"", F_ILLEGAL3, X_NONE},          {"DIV ", F_RR2_RR1, X_NONE},       {"DIV ", F_RR2_IMM8, X_NONE},      {"MOVM ", F_MOVM_R, X_NONE},       {"MOVM ", F_MOVM_IMM, X_NONE},
    /* 6X */
    {"CMPW ", F_RR2_RR1, X_NONE},      {"ADDW ", F_RR2_RR1, X_NONE},      {"SUBW ", F_RR2_RR1, X_NONE},      {"ADCW ", F_RR2_RR1, X_NONE},      {"SBCW ", F_RR2_RR1, X_NONE},      {"ANDW ", F_RR2_RR1, X_NONE},      {"ORW ", F_RR2_RR1, X_NONE},       {"XORW ", F_RR2_RR1, X_NONE},
    {"CMPW ", F_RR_IMM16, X_NONE},     {"ADDW ", F_RR_IMM16, X_NONE},     {"SUBW ", F_RR_IMM16, X_NONE},     {"ADCW ", F_RR_IMM16, X_NONE},     {"SBCW ", F_RR_IMM16, X_NONE},     {"ANDW ", F_RR_IMM16, X_NONE},     {"ORW ", F_RR_IMM16, X_NONE},      {"XORW ", F_RR_IMM16, X_NONE},
    /* 7X */
    {"DBNZ ", F_DBNZ, X_NONE},         {"DBNZ ", F_DBNZ, X_NONE},         {"DBNZ ", F_DBNZ, X_NONE},         {"DBNZ ", F_DBNZ, X_NONE},         {"DBNZ ", F_DBNZ, X_NONE},         {"DBNZ ", F_DBNZ, X_NONE},         {"DBNZ ", F_DBNZ, X_NONE},         {"DBNZ ", F_DBNZ, X_NONE},
    {"MOVW ", F_PAIR_IMM16, X_NONE},   {"MOVW ", F_PAIR_IMM16, X_NONE},   {"MOVW ", F_PAIR_IMM16, X_NONE},   {"MOVW ", F_PAIR_IMM16, X_NONE},   {"MOVW ", F_PAIR_IMM16, X_NONE},   {"MOVW ", F_PAIR_IMM16, X_NONE},   {"MOVW ", F_PAIR_IMM16, X_NONE},   {"MOVW ", F_PAIR_IMM16, X_NONE},
    /* 8X */
    {"BBC ", F_BB_REG, X_NONE},        {"BBC ", F_BB_REG, X_NONE},        {"BBC ", F_BB_REG, X_NONE},        {"BBC ", F_BB_REG, X_NONE},        {"BBC ", F_BB_REG, X_NONE},        {"BBC ", F_BB_REG, X_NONE},        {"BBC ", F_BB_REG, X_NONE},        {"BBC ", F_BB_REG, X_NONE},
    {"BBS ", F_BB_REG, X_NONE},        {"BBS ", F_BB_REG, X_NONE},        {"BBS ", F_BB_REG, X_NONE},        {"BBS ", F_BB_REG, X_NONE},        {"BBS ", F_BB_REG, X_NONE},        {"BBS ", F_BB_REG, X_NONE},        {"BBS ", F_BB_REG, X_NONE},        {"BBS ", F_BB_REG, X_NONE},
    /* 9X */
    {"JMP ", F_JMP_CC, X_FLAGS},       {"JMP ", F_JMP_CC, X_FLAGS},       {"JMP ", F_JMP_CC, X_FLAGS},       {"JMP ", F_JMP_CC, X_FLAGS},       {"JMP ", F_JMP_CC, X_FLAGS},       {"JMP ", F_JMP_CC, X_FLAGS},       {"JMP ", F_JMP_CC, X_FLAGS},       {"JMP ", F_JMP_CC, X_FLAGS},
    {"JMP ", F_JMP_CC, X_FLAGS},       {"JMP ", F_JMP_CC, X_FLAGS},       {"JMP ", F_JMP_CC, X_FLAGS},       {"JMP ", F_JMP_CC, X_FLAGS},       {"JMP ", F_JMP_CC, X_FLAGS},       {"JMP ", F_JMP_CC, X_FLAGS},       {"JMP ", F_JMP_CC, X_FLAGS},       {"JMP ", F_JMP_CC, X_FLAGS},
    /* AX */
    {"BCLR ", F_BIT_REG, X_NONE},      {"BCLR ", F_BIT_REG, X_NONE},      {"BCLR ", F_BIT_REG, X_NONE},      {"BCLR ", F_BIT_REG, X_NONE},      {"BCLR ", F_BIT_REG, X_NONE},      {"BCLR ", F_BIT_REG, X_NONE},      {"BCLR ", F_BIT_REG, X_NONE},      {"BCLR ", F_BIT_REG, X_NONE},
    {"BSET ", F_BIT_REG, X_NONE},      {"BSET ", F_BIT_REG, X_NONE},      {"BSET ", F_BIT_REG, X_NONE},      {"BSET ", F_BIT_REG, X_NONE},      {"BSET ", F_BIT_REG, X_NONE},      {"BSET ", F_BIT_REG, X_NONE},      {"BSET ", F_BIT_REG, X_NONE},      {"BSET ", F_BIT_REG, X_NONE},
    /* BX */
    {"MOV ", F_LOW_R, X_NONE},         {"MOV ", F_LOW_R, X_NONE},         {"MOV ", F_LOW_R, X_NONE},         {"MOV ", F_LOW_R, X_NONE},         {"MOV ", F_LOW_R, X_NONE},         {"MOV ", F_LOW_R, X_NONE},         {"MOV ", F_LOW_R, X_NONE},         {"MOV ", F_LOW_R, X_NONE},
    {"MOV ", F_R_LOW, X_NONE},         {"MOV ", F_R_LOW, X_NONE},         {"MOV ", F_R_LOW, X_NONE},         {"MOV ", F_R_LOW, X_NONE},         {"MOV ", F_R_LOW, X_NONE},         {"MOV ", F_R_LOW, X_NONE},         {"MOV ", F_R_LOW, X_NONE},         {"MOV ", F_R_LOW, X_NONE},
    /* CX */
    {"MOV ", F_LOW_IMM8, X_NONE},      {"MOV ", F_LOW_IMM8, X_NONE},      {"MOV ", F_LOW_IMM8, X_NONE},      {"MOV ", F_LOW_IMM8, X_NONE},      {"MOV ", F_LOW_IMM8, X_NONE},      {"MOV ", F_LOW_IMM8, X_NONE},      {"MOV ", F_LOW_IMM8, X_NONE},      {"MOV ", F_LOW_IMM8, X_NONE},
    {"MOV ", F_PORT_IMM8, X_NONE},     {"MOV ", F_PORT_IMM8, X_NONE},     {"MOV ", F_PORT_IMM8, X_NONE},     {"MOV ", F_PORT_IMM8, X_NONE},     {"MOV ", F_PORT_IMM8, X_NONE},     {"MOV ", F_PORT_IMM8, X_NONE},     {"MOV ", F_PORT_IMM8, X_NONE},     {"MOV ", F_PORT_IMM8, X_NONE},
    /* DX */
    {"BR ", F_BR_CC, X_FLAGS},         {"BR ", F_BR_CC, X_FLAGS},         {"BR ", F_BR_CC, X_FLAGS},         {"BR ", F_BR_CC, X_FLAGS},         {"BR ", F_BR_CC, X_FLAGS},         {"BR ", F_BR_CC, X_FLAGS},         {"BR ", F_BR_CC, X_FLAGS},         {"BR ", F_BR_CC, X_FLAGS},
    {"BR ", F_BR_CC, X_FLAGS},         {"BR ", F_BR_CC, X_FLAGS},         {"BR ", F_BR_CC, X_FLAGS},         {"BR ", F_BR_CC, X_FLAGS},         {"BR ", F_BR_CC, X_FLAGS},         {"BR ", F_BR_CC, X_FLAGS},         {"BR ", F_BR_CC, X_FLAGS},         {"BR ", F_BR_CC, X_FLAGS},
    /* EX */
    {"CALS ", F_CALS, X_STACK2},       {"CALS ", F_CALS, X_STACK2},       {"CALS ", F_CALS, X_STACK2},       {"CALS ", F_CALS, X_STACK2},       {"CALS ", F_CALS, X_STACK2},       {"CALS ", F_CALS, X_STACK2},       {"CALS ", F_CALS, X_STACK2},       {"CALS ", F_CALS, X_STACK2},
    {"CALS ", F_CALS, X_STACK2},       {"CALS ", F_CALS, X_STACK2},       {"CALS ", F_CALS, X_STACK2},       {"CALS ", F_CALS, X_STACK2},       {"CALS ", F_CALS, X_STACK2},       {"CALS ", F_CALS, X_STACK2},       {"CALS ", F_CALS, X_STACK2},       {"CALS ", F_CALS, X_STACK2},
    /* FX */
    {"STOP", F_NONE, X_NONE},          {"HALT", F_NONE, X_NONE},          {"", F_ILLEGAL, X_NONE},           {"", F_ILLEGAL, X_NONE},           {"", F_ILLEGAL, X_NONE},           {"", F_ILLEGAL, X_NONE},           {"", F_ILLEGAL, X_NONE},           {"", F_ILLEGAL, X_NONE},
    {"RET", F_NONE, X_STACK2},         {"IRET", F_NONE, X_STACK3},        {"CLRC", F_NONE, X_FLAGS},         {"COMC", F_NONE, X_FLAGS},         {"SETC", F_NONE, X_FLAGS},         {"EI", F_NONE, X_FLAGS},           {"DI", F_NONE, X_FLAGS},           {"NOP", F_NONE, X_NONE},
};

// Same order as row 0X of instruction_forms, and the two must change together. Opcode 1Ah covers
// the first eight names and 1Bh the last eight, so for 1Bh the three low bits of byte 1 count from
// index 8: bits 110 give 8 + 6 = 14, PUSH.
const char* const single_names[16] = {"CLR ", "NEG ", "COM ", "RR ",  "RL ",   "RRC ",  "RLC ",  "SRL ",
                                      "INC ", "DEC ", "SRA ", "SLL ", "DA ", "SWAP ", "PUSH ", "POP "};
// The index is byte 1 shifted right by 6, so 85h (bits 7-6 are 10) selects entry 2, BOR. The order
// also follows the operand order of F_BFLAG: the first two names take BF as destination, the last
// two as source.
const char* const bit_flag_names[4] = {"BCMP ", "BAND ", "BOR ", "BXOR "};
// Entries n and n + 8 are opposites, such as Z at 6 and NZ at 14, so bit 3 of the opcode inverts
// the condition. DEh has low nibble 14 and is BR NZ, matching br_nz in the opcode map. These names
// have no trailing blank, unlike the mnemonics.
const char* const condition_names[16] = {"F",  "LT", "LE",  "ULE", "OV",  "MI", "Z",  "C",
                                         "T", "GE", "GT", "UGT", "NOV", "PL", "NZ", "NC"};


namespace {

// Gives 0 to 15 for a digit of either case and -1 for other characters. It knows nothing of the
// base, so the caller must still refuse a digit that is too large, such as 9 in a binary number.
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads s from b up to but not including e. An empty range fails with v untouched, while a later
// failure leaves a partial value in v, so v means something only when the result is true.
bool digits(const std::string& s, std::size_t b, std::size_t e, int base, int64_t& v) {
    if (b >= e) return false;
    v = 0;
    for (std::size_t i = b; i < e; ++i) {
        int d = digit_value(s[i]);
        // The second test keeps each base to its own digits: in base 2 the 2 of "0b12" is refused,
        // and in base 10 the a of "12a", which digit_value reports as 10.
        if (d < 0 || d >= base) return false;
        v = v * base + d;
        // Testing after each digit also keeps the arithmetic in range: v is at most FFFFFFFFh
        // before the next step, and 16 times that plus 15 fits easily in 64 bits. FFFFFFFFh passes
        // and 100000000h fails, while leading zeros may be of any number.
        if (v > 0xFFFFFFFFLL) return false;  // far beyond anything an operand can hold
    }
    return true;
}

}  // namespace

// Takes the whole word or nothing: signs, blanks and trailing characters make it fail. Once a
// suffix or prefix has chosen the base, a bad digit ends the attempt and no other base is tried.
bool number_word(const std::string& w, int64_t& v) {
    const std::size_t n = w.size();
    if (n == 0) return false;
    // The suffix must be tested before the prefixes, because b is also a hexadecimal digit: "0Bh"
    // is 11 and "0b1h" is B1h, yet both begin like binary numbers. A word with both marks, such as
    // "0x10h", fails on the x. A lone "h" is too short for this test and is refused by the next
    // one.
    if (n >= 2 && (w[n - 1] == 'h' || w[n - 1] == 'H')) return digits(w, 0, n - 1, 16, v);
    // Without the h suffix a number must start with a decimal digit, so condition names such as
    // "C" and "F" are not taken for hexadecimal digits.
    if (w[0] < '0' || w[0] > '9') return false;
    if (n > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) return digits(w, 2, n, 16, v);
    if (n > 2 && w[0] == '0' && (w[1] == 'b' || w[1] == 'B')) return digits(w, 2, n, 2, v);
    // A bare "0x" or "0b" is too short for the prefix tests and lands here, where its letter is no
    // decimal digit and the word is refused.
    return digits(w, 0, n, 10, v);
}
