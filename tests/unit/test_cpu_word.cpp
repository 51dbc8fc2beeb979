// Word arithmetic: the word flag rules, INCW and DECW, the eight word operations
// between words and with immediates, MULT and DIV.
#include <gtest/gtest.h>

#include <cstdint>

#include "cpu/flags.h"
#include "cpu_harness.h"

namespace {

// Word results and flags are checked at two levels: the arithmetic helpers called directly with
// values, and encoded instructions executed from CODE. The direct cases load PS1, call a helper
// and compare the returned word and the new PS1. The instruction cases put big-endian operands in
// registers or internal RAM and then compare the stored words, often with the flags and cycle
// counts. Flags that an operation must preserve are set beforehand, since a zero PS1 could not
// show that they were kept.
constexpr uint16_t CODE = 0x0300;
using namespace cpu_flags;

// Big-endian words in internal RAM (register-space addresses 80h-FFh).
inline uint16_t ram_word(uint8_t a) {
    // The address of the low byte is cut to eight bits, so a word at FFh takes its low byte from
    // 00h.
    return static_cast<uint16_t>((INTERNAL_RAM[a] << 8) | INTERNAL_RAM[static_cast<uint8_t>(a + 1)]);
}
inline void set_ram_word(uint8_t a, uint16_t w) {
    INTERNAL_RAM[a] = static_cast<uint8_t>(w >> 8);
    INTERNAL_RAM[static_cast<uint8_t>(a + 1)] = static_cast<uint8_t>(w);
}

using WordAluTest = CpuTest;

// The first eight values are passed to alu16 as operation numbers, in the same order as the op
// column 0-7 of the instruction test. INCW and DECW stand last because they go to helpers of their
// own.
enum Rule { CMPW, ADDW, SUBW, ADCW, SBCW, ANDW, ORW, XORW, INCW, DECW };

struct WordRuleCase {
    const char* what;
    Rule rule;
    // The rows for INCW and DECW give b as 0, as their helpers take a single operand.
    uint16_t a, b;
    uint8_t ps1_in;
    // For CMPW this is the unchanged first operand, because a comparison yields no new word.
    uint16_t result;
    uint8_t ps1_out;
};

// H is the carry out of bit 3 of the low byte: 00F8h + 0008h sets it, while 0800h + 0800h clears
// even an H that was set. CMPW leaves D and H alone, where SUBW sets D and works out H. The
// logical operations touch only Z and V, so 8000h does not set S. INCW and DECW keep C and H but
// recompute S, Z and V.
const WordRuleCase rule_cases[] = {
    {"ADDW 8000h+8000h", ADDW, 0x8000, 0x8000, D | BF | I, 0x0000, C | Z | V | BF | I},
    {"ADDW 7FFFh+0001h", ADDW, 0x7FFF, 0x0001, 0, 0x8000, S | V | H},
    {"ADDW 00F8h+0008h: H from the low bytes", ADDW, 0x00F8, 0x0008, Z, 0x0100, H},
    {"ADDW 0008h+0008h sets H", ADDW, 0x0008, 0x0008, 0, 0x0010, H},
    {"ADDW 0800h+0800h leaves H clear", ADDW, 0x0800, 0x0800, H, 0x1000, 0},
    {"SUBW 0000h-0001h", SUBW, 0x0000, 0x0001, 0, 0xFFFF, C | S | D | H},
    {"SUBW 8000h-0001h overflows", SUBW, 0x8000, 0x0001, 0, 0x7FFF, V | D | H},
    {"CMPW keeps D and H set", CMPW, 0x0000, 0x0001, D | H, 0x0000, C | S | D | H},
    {"CMPW keeps D and H clear", CMPW, 0x0000, 0x0001, 0, 0x0000, C | S},
    {"CMPW equal", CMPW, 0x1234, 0x1234, C | V, 0x1234, Z},
    {"ADCW Z from this result", ADCW, 0x0001, 0x0001, C | Z, 0x0003, 0},
    {"ADCW FFFFh+0000h+C", ADCW, 0xFFFF, 0x0000, C, 0x0000, C | Z | H},
    {"SBCW 0000h-FFFFh-C", SBCW, 0x0000, 0xFFFF, C, 0x0000, C | Z | D | H},
    {"ANDW 8000h keeps S clear", ANDW, 0x8000, 0xFFFF, Z | V, 0x8000, 0},
    {"ANDW keeps S and C set", ANDW, 0x8000, 0xFFFF, C | S | Z | V, 0x8000, C | S},
    {"ORW to zero", ORW, 0x0000, 0x0000, S, 0x0000, S | Z},
    {"XORW", XORW, 0xFF00, 0x0FF0, Z | V | D, 0xF0F0, D},
    {"INCW 7FFFh", INCW, 0x7FFF, 0, 0, 0x8000, S | V},
    {"INCW FFFFh keeps C", INCW, 0xFFFF, 0, C, 0x0000, C | Z},
    {"DECW 8000h", DECW, 0x8000, 0, H, 0x7FFF, V | H},
    {"DECW 0001h", DECW, 0x0001, 0, S, 0x0000, Z},
};

TEST_F(WordAluTest, FlagRules) {
    for (const WordRuleCase& t : rule_cases) {
        reg_file[PS1] = t.ps1_in;
        MachineRegs machine;
        uint16_t r;
        if (t.rule == INCW)
            r = inc16_flags(machine, t.a);
        else if (t.rule == DECW)
            r = dec16_flags(machine, t.a);
        else
            r = alu16(machine, t.rule, t.a, t.b);
        EXPECT_EQ(r, t.result) << t.what;
        EXPECT_EQ(reg_file[PS1], t.ps1_out) << t.what;
    }
}

// One row serves both encodings. The value in op is added to 60h for the register form and to 68h
// for the immediate form, and only the cycle counts may differ.
struct WordOpCase {
    const char* what;
    uint8_t op;
    uint16_t a, b;
    uint8_t ps1_in;
    uint16_t stored;
    uint8_t ps1_out;
    unsigned cycles_rr, cycles_imm;
};

// The source byte comes before the destination byte in the register form, but the destination
// comes first in the immediate form. For SBCW, 1234h - 1234h - 1 = FFFFh shows that the carry is
// taken in as a borrow.
TEST_F(WordAluTest, EveryOperationBetweenWordsAndWithAnImmediate) {
    const WordOpCase cases[] = {
        {"CMPW", 0, 0x1000, 0x2000, D | H, 0x1000, C | S | D | H, 9, 9},
        {"ADDW", 1, 0x1234, 0x1111, 0, 0x2345, 0, 10, 10},
        {"SUBW", 2, 0x1234, 0x0235, 0, 0x0FFF, D | H, 10, 10},
        {"ADCW", 3, 0x1234, 0x1111, C, 0x2346, 0, 10, 10},
        {"SBCW", 4, 0x1234, 0x1234, C, 0xFFFF, C | S | D | H, 10, 10},
        {"ANDW", 5, 0xF0F0, 0x0F0F, C, 0x0000, C | Z, 14, 13},
        {"ORW", 6, 0xF000, 0x000F, 0, 0xF00F, 0, 14, 13},
        {"XORW", 7, 0xFFFF, 0x0001, V, 0xFFFE, 0, 14, 13},
    };
    for (const WordOpCase& t : cases) {
        // 60h-67h: op RR(byte 2), RR(byte 1)
        set_ram_word(0x90, t.a);
        set_ram_word(0x92, t.b);
        reg_file[PS1] = t.ps1_in;
        EXPECT_EQ(run_one(CODE, {static_cast<uint8_t>(0x60 + t.op), 0x92, 0x90}), t.cycles_rr) << t.what;
        EXPECT_EQ(ram_word(0x90), t.stored) << t.what;
        EXPECT_EQ(ram_word(0x92), t.b) << t.what;
        EXPECT_EQ(reg_file[PS1], t.ps1_out) << t.what;
        EXPECT_EQ(pc, CODE + 3) << t.what;
        // 68h-6Fh: op RR(byte 1), #nnnn(bytes 2-3)
        set_ram_word(0x90, t.a);
        // The register form changed both the destination and PS1, so both are set up again before
        // the immediate form runs.
        reg_file[PS1] = t.ps1_in;
        EXPECT_EQ(run_one(CODE, {static_cast<uint8_t>(0x68 + t.op), 0x90, static_cast<uint8_t>(t.b >> 8),
                                 static_cast<uint8_t>(t.b)}),
                  t.cycles_imm)
            << t.what;
        EXPECT_EQ(ram_word(0x90), t.stored) << t.what;
        EXPECT_EQ(reg_file[PS1], t.ps1_out) << t.what;
        EXPECT_EQ(pc, CODE + 4) << t.what;
    }
}

// 00FFh + 1 carries into the high byte, and two decrements borrow back across it to 00FEh.
TEST_F(WordAluTest, IncwAndDecwOnAWorkingRegisterPair) {
    set_pair(4, 0x00FF);
    EXPECT_EQ(run_one(CODE, {0x18, 0x04}), 8u);
    EXPECT_EQ(pair(4), 0x0100);
    EXPECT_EQ(run_one(CODE, {0x19, 0x04}), 8u);
    EXPECT_EQ(run_one(CODE, {0x19, 0x04}), 8u);
    EXPECT_EQ(pair(4), 0x00FE);
}

TEST_F(WordAluTest, WordsOfWorkingRegistersKeepTheirRegisterFileCopiesAndWrapInTheWindow) {
    // Window at F8h: R7 is internal RAM FFh and R8 wraps to 00h.
    reg_file[PS0] = 0xF8;
    // Each row that stores a word must change its value, because the checks below recognise a
    // store by a pair that differs from before. R7 is an odd address: its high byte is R7 and its
    // low byte R8.
    struct Case {
        const char* what;
        std::initializer_list<uint8_t> code;
        uint16_t r4, r7;        // pairs before
        uint16_t r4_out, r7_out;
        bool zero;
    } cases[] = {
        {"INCW R7", {0x18, 0x07}, 0x0000, 0x12FF, 0x0000, 0x1300, false},
        {"DECW R4", {0x19, 0x04}, 0x0100, 0x5555, 0x00FF, 0x5555, false},
        {"ADDW R7, #0102h", {0x69, 0x07, 0x01, 0x02}, 0x0000, 0x1234, 0x0000, 0x1336, false},
        {"SUBW R4, R7", {0x62, 0x07, 0x04}, 0x2000, 0x0FFF, 0x1001, 0x0FFF, false},
        {"CMPW R4, R7", {0x60, 0x07, 0x04}, 0x4321, 0x4321, 0x4321, 0x4321, true},
    };
    for (const Case& c : cases) {
        set_pair(4, c.r4);
        INTERNAL_RAM[0xFF] = static_cast<uint8_t>(c.r7 >> 8);
        INTERNAL_RAM[0x00] = static_cast<uint8_t>(c.r7);
        // The fill comes after the operands are set, so a copy that no longer holds EEh was
        // written by the instruction itself.
        for (uint8_t k = 4; k <= 8; ++k) reg_file[k] = 0xEE;
        run_one(CODE, c.code);
        EXPECT_EQ(pair(4), c.r4_out) << c.what;
        EXPECT_EQ((INTERNAL_RAM[0xFF] << 8) | INTERNAL_RAM[0x00], c.r7_out) << c.what;
        EXPECT_EQ(flag(FLAG_Z), c.zero) << c.what;
        // A word stored into R0-R15 also keeps the register file's copy of both bytes; CMPW
        // stores nothing.
        const bool r4_stored = c.r4 != c.r4_out, r7_stored = c.r7 != c.r7_out;
        EXPECT_EQ(reg_file[4], r4_stored ? c.r4_out >> 8 : 0xEE) << c.what;
        EXPECT_EQ(reg_file[5], r4_stored ? (c.r4_out & 0xFF) : 0xEE) << c.what;
        EXPECT_EQ(reg_file[7], r7_stored ? c.r7_out >> 8 : 0xEE) << c.what;
        EXPECT_EQ(reg_file[8], r7_stored ? (c.r7_out & 0xFF) : 0xEE) << c.what;
    }
}

// 12FFh + 1 = 1300h, so the carry has to cross from internal RAM into the register file.
TEST_F(WordAluTest, WordAtRegister7FhSpansTheIoRegisterAndInternalRam) {
    reg_file[0x7F] = 0x12;
    INTERNAL_RAM[0x80] = 0xFF;
    run_one(CODE, {0x18, 0x7F});  // INCW 7Fh
    EXPECT_EQ(reg_file[0x7F], 0x13);
    EXPECT_EQ(INTERNAL_RAM[0x80], 0x00);
}

// The word at FFh has its low byte at 00h: 00FFh + 1 = 0100h leaves 01h at FFh and 00h in R0.
TEST_F(WordAluTest, WordWrapsAtTheEndOfTheRegisterSpace) {
    INTERNAL_RAM[0xFF] = 0x00;
    INTERNAL_RAM[0x00] = 0xFF;  // R0
    run_one(CODE, {0x18, 0xFF});
    EXPECT_EQ(INTERNAL_RAM[0xFF], 0x01);
    EXPECT_EQ(wreg(0), 0x00);
}

// Only the low byte FFh of 12FFh is multiplied: FFh * FFh = FE01h, which fills the whole word. Z
// is recomputed and V is cleared; the other flags stay.
TEST_F(WordAluTest, MultTakesTheLowByteAndKeepsCarryAndSign) {
    set_ram_word(0x90, 0x12FF);
    INTERNAL_RAM[0x94] = 0xFF;
    reg_file[PS1] = C | S | Z | V | D | H;
    EXPECT_EQ(run_one(CODE, {0x4C, 0x94, 0x90}), 24u);  // MULT 90h, 94h
    EXPECT_EQ(ram_word(0x90), 0xFE01);
    EXPECT_EQ(reg_file[PS1], C | S | D | H);

    // PS1 is not reloaded here, so the flags kept by the first multiplication must survive the
    // second one too, with Z added for the zero product.
    set_ram_word(0x90, 0x1234);
    EXPECT_EQ(run_one(CODE, {0x4D, 0x00, 0x90}), 24u);  // MULT 90h, #0
    EXPECT_EQ(ram_word(0x90), 0x0000);
    EXPECT_EQ(reg_file[PS1], C | S | D | H | Z);
}

// 7 / 2 gives quotient 3 and remainder 1. The remainder replaces the ignored 55h, and the divisor
// 02h remains in the low byte.
TEST_F(WordAluTest, DivByRegisterPairLeavesRemainderInItsHighByte) {
    set_ram_word(0x90, 0x0007);
    set_ram_word(0x92, 0x5502);  // the high byte is ignored
    reg_file[PS1] = C | S | Z | V;
    EXPECT_EQ(run_one(CODE, {0x5C, 0x92, 0x90}), 47u);
    EXPECT_EQ(ram_word(0x90), 0x0003);
    EXPECT_EQ(INTERNAL_RAM[0x92], 0x01);
    EXPECT_EQ(INTERNAL_RAM[0x93], 0x02);
    EXPECT_EQ(reg_file[PS1], C | S);
}

// FFFFh / 1 needs all sixteen bits and still leaves S clear. With 5 / 10h the quotient is 0 and
// the remainder 5 goes above the divisor, giving 0510h.
TEST_F(WordAluTest, DivQuotientIsAFullWordAndZeroSetsZ) {
    set_ram_word(0x90, 0xFFFF);
    run_one(CODE, {0x5D, 0x01, 0x90});
    EXPECT_EQ(ram_word(0x90), 0xFFFF);
    EXPECT_EQ(reg_file[PS1], 0);

    set_ram_word(0x90, 0x0005);
    set_ram_word(0x92, 0x0010);
    run_one(CODE, {0x5C, 0x92, 0x90});
    EXPECT_EQ(ram_word(0x90), 0x0000);
    EXPECT_EQ(ram_word(0x92), 0x0510);
    EXPECT_EQ(reg_file[PS1], Z);
}

// 1234h / 10h = 0123h with remainder 4. The AAAAh next to the dividend shows that the remainder is
// not written there.
TEST_F(WordAluTest, DivByImmediateDiscardsTheRemainder) {
    set_ram_word(0x90, 0x1234);
    set_ram_word(0x92, 0xAAAA);
    EXPECT_EQ(run_one(CODE, {0x5D, 0x10, 0x90}), 44u);
    EXPECT_EQ(ram_word(0x90), 0x0123);
    EXPECT_EQ(ram_word(0x92), 0xAAAA);
}

// The 77h in the high byte does not make the divisor nonzero, as only the low byte counts. Z is
// cleared along with V being set, while C and H are kept, and the cycle counts equal those of a
// normal division.
TEST_F(WordAluTest, DivByZeroSetsVAndChangesNothingElse) {
    set_ram_word(0x90, 0x1234);
    set_ram_word(0x92, 0x7700);
    reg_file[PS1] = Z | C | H;
    EXPECT_EQ(run_one(CODE, {0x5C, 0x92, 0x90}), 47u);
    EXPECT_EQ(ram_word(0x90), 0x1234);
    EXPECT_EQ(ram_word(0x92), 0x7700);
    EXPECT_EQ(reg_file[PS1], C | H | V);

    reg_file[PS1] = Z;
    EXPECT_EQ(run_one(CODE, {0x5D, 0x00, 0x90}), 44u);
    EXPECT_EQ(ram_word(0x90), 0x1234);
    EXPECT_EQ(reg_file[PS1], V);
}

}  // namespace
