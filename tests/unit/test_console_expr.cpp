// The console's expressions: numbers as the assembler reads them, every operator with its
// precedence, registers, memory of every space, symbols, and the errors with their
// columns, both when parsing and when evaluating.
#include <gtest/gtest.h>

#include <string>

#include "core/machine.h"
#include "core/registers.h"
#include "cpu/cpu.h"
#include "debugger/console_expr.h"
#include "debugger/symbols.h"
#include "machine_fixture.h"

namespace {

// Sets up a machine with known register, memory and symbol contents, then parses expression texts
// against it and compares the values or the errors that come back. An Expression is parsed from a
// range of a string first and evaluated after that; parsing reports what the text alone decides,
// evaluation what depends on the machine. The tables of cases hold literal results that follow
// from the bytes written in SetUp, so changing one of those bytes changes the expected values too.
class ConsoleExprTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        reg_file[PS0] = 0x08;  // working registers at internal RAM 08h-17h
        // Register k holds 10h + k, so each value names its register: r5 is 15h, and the pair rr2
        // is r2 as the high byte and r3 as the low one, 1213h.
        for (unsigned k = 0; k < 16; ++k) INTERNAL_RAM[8 + k] = static_cast<uint8_t>(0x10 + k);
        INTERNAL_RAM[0x100] = 0x12;
        INTERNAL_RAM[0x101] = 0x34;
        reg_file[PS1] = 0xC5;
        reg_file[SPL] = 0x7E;
        reg_file[UARTS] = 0x1D;
        VIDEO_RAM[0x10] = 0x55;
        BRAM[0x10] = 0x66;
        EXTERNAL_ROM[0x2345] = 0x77;
        pc = 0x1234;
        // The offset in the 8 KB window, 345h, plus bank 1 times 2000h gives 2345h, where
        // EXTERNAL_ROM holds 77h; that is the byte [p:banked] must find.
        SymbolRecord banked{0x4345, 1, "banked"};  // logical 4345h in bank 1: physical 2345h
        SymbolRecord table{0x0100, 0, "table"};
        insert_symbol(banked);
        insert_symbol(table);
    }
};

struct ValueCase {
    const char* text;
    int64_t value;
};

// Evaluates only after a successful parse. When parsing fails, *v keeps what the caller put there
// and e holds the parse error.
bool value_of(const std::string& text, int64_t* v, ExprError* e) {
    Expression x;
    return x.parse(text, 0, text.size(), e) && x.evaluate(v, e);
}

TEST_F(ConsoleExprTest, ValuesOfNumbersOperatorsRegistersMemoryAndSymbols) {
    // Several cases separate two readings. 6 & 2 == 2 is (6 & 2) == 2, so 1, where C would compute
    // 6 & (2 == 2) = 0. 1 || 0 && 0 gives 0 if || is taken first. 010 is ten, not octal. In the
    // last case 2^31 * 2^31 * 2 wraps to the lowest 64-bit value, whose division by -1 does not
    // fit in C++ and must wrap back to the same value.
    const ValueCase cases[] = {
        // Numbers as the disassembly writes them.
        {"10", 10}, {"010", 10}, {"0Ah", 10}, {"FFh", 255}, {"0x1F", 31}, {"0b101", 5}, {"'A'", 65}, {"\" \"", 32},
        // Arithmetic, with C's rules for division and shifts.
        {"1 + 2 * 3", 7}, {"(1 + 2) * 3", 9}, {"7 / 2", 3}, {"-7 / 2", -3}, {"-7 % 3", -1}, {"10 - 2 - 3", 5},
        {"1 << 4", 16}, {"100h >> 4", 16}, {"-16 >> 2", -4}, {"1 << 64", 0}, {"-1 >> 70", -1},
        {"6 & 3", 2}, {"6 | 1", 7}, {"6 ^ 3", 5}, {"~0", -1}, {"-(2 - 3)", 1}, {"+5", 5},
        // Comparisons and logic give 0 or 1; the bit operators bind tighter than comparisons.
        {"3 == 3", 1}, {"3 != 3", 0}, {"2 < 3", 1}, {"3 <= 3", 1}, {"4 > 3", 1}, {"3 >= 4", 0},
        {"!0", 1}, {"!5", 0}, {"1 && 0", 0}, {"2 && 3", 1}, {"0 || 2", 1}, {"0 || 0", 0},
        {"6 & 2 == 2", 1}, {"1 || 0 && 0", 1}, {"1 + 1 == 2 && 3 > 2", 1},
        // A decided left side leaves the right one alone.
        {"0 && 1 / r0", 0}, {"r0 == 0 && 1 / r0", 0}, {"r0 != 0 || 1 / (r0 - 10h)", 1},
        // Registers: working registers of the current bank, pairs, pc, register-file names.
        {"r0", 0x10}, {"R15", 0x1F}, {"r05", 0x15}, {"R05", 0x15}, {"rr2", 0x1213}, {"RR14", 0x1E1F},
        {"pc", 0x1234}, {"PC + 1", 0x1235}, {"PS1", 0xC5}, {"ps1 & 80h", 0x80}, {"SPL", 0x7E}, {"UARTS", 0x1D},
        // Memory: bytes and big-endian words of each space.
        {"[100h]", 0x12}, {"w[100h]", 0x1234}, {"w[table]", 0x1234}, {"[table + 1]", 0x34},
        {"[p:2345h]", 0x77}, {"[v:10h]", 0x55}, {"[b:10h]", 0x66}, {"[r:UARTS]", 0x1D}, {"[r:2Dh]", 0x1D},
        {"[r:r0]", 0x10}, {"[ r0 + 0F0h ]", 0x12}, {"[[100h] - 12h + 100h]", 0x12},
        // Symbols: their logical address, and their physical one after p:.
        {"banked", 0x4345}, {"[p:banked]", 0x77}, {"table * 2", 0x200},
        // 64-bit arithmetic wraps instead of overflowing.
        {"0FFFFFFFFh * 0FFFFFFFFh * 0FFFFFFFFh", static_cast<int64_t>(0xFFFFFFFFull * 0xFFFFFFFFull * 0xFFFFFFFFull)},
        {"(0 - 80000000h * 80000000h * 2) / -1", static_cast<int64_t>(0x8000000000000000ull)},
    };
    for (const ValueCase& c : cases) {
        // No case expects -12345, so a success that stores no value shows up as a mismatch.
        int64_t v = -12345;
        ExprError e;
        EXPECT_TRUE(value_of(c.text, &v, &e)) << c.text << ": " << e.message;
        EXPECT_EQ(v, c.value) << c.text;
        // The same through the build that reads everything (a physical read makes it).
        const std::string full = std::string("(") + c.text + ") + 0 * [p:0]";
        // Reset, or the second pass could succeed on the value left by the first. The added term
        // is zero times a byte, and the parentheses keep it out of the case: without them, 0 && 1
        // / r0 would take the read into the right side it skips.
        v = -12345;
        EXPECT_TRUE(value_of(full, &v, &e)) << full << ": " << e.message;
        EXPECT_EQ(v, c.value) << full;
    }
}

TEST_F(ConsoleExprTest, ReadingChangesNothing) {
    int64_t v;
    ExprError e;
    // The sum itself is not checked; it only reads the registers, by name and through r:. The
    // assertion matters because a text that failed to parse would read nothing and leave UARTS at
    // 1Dh anyway.
    ASSERT_TRUE(value_of("UARTS + [r:UARTR] + [r:UARTS] + P0 + [r:P1]", &v, &e)) << e.message;
    EXPECT_EQ(reg_file[UARTS], 0x1D) << "the UART flags are not cleared by looking";
}

struct ErrorCase {
    const char* text;
    const char* message;
    // Counted from 1. Something missing at the end is reported one past the last character: "1 +"
    // has three characters and gives 4.
    int column;
};

TEST_F(ConsoleExprTest, ParseErrorsNameTheWordAndItsColumn) {
    // A constant part is computed while parsing, so 4 / (2 - 2) fails here, at the column of its
    // operator. An address out of range is reported where the address starts, prefix included:
    // column 2 for [v:4000h].
    const ErrorCase cases[] = {
        {"", "an expression is missing", 1},
        {"1 +", "a value is missing", 4},
        {"(1 + 2", "')' is missing", 7},
        {"[100h", "']' is missing", 6},
        {"1 2", "unexpected '2'", 3},
        {"1 $ 2", "unexpected '$'", 3},
        {"1 ) 2", "unexpected ')'", 3},
        {"12xy", "malformed number '12xy'", 1},
        {"r0 + nothing", "unknown name 'nothing'", 6},
        {"rr3", "no register pair rr3 (rr0, rr2 .. rr14)", 1},
        {"r16 + 1", "no working register r16 (r0-r15)", 1},
        {"4 / (2 - 2)", "division by zero", 3},
        {"p:100h", "'p:' belongs before an address in brackets", 1},
        {"[10000h]", "address 10000h outside the logical space (0-FFFFh)", 2},
        {"[v:4000h]", "address 4000h outside the vram space (0-3FFFh)", 2},
        {"[r:-1]", "address -1 outside the register space (0-7Fh)", 2},
        {"1 + \x01", "unexpected character", 5},
        {"1 , 2", "unexpected ','", 3},
    };
    for (const ErrorCase& c : cases) {
        Expression x;
        ExprError e;
        const std::string text = c.text;
        EXPECT_FALSE(x.parse(text, 0, text.size(), &e)) << c.text;
        EXPECT_EQ(e.message, c.message) << c.text;
        EXPECT_EQ(e.column, c.column) << c.text;
    }
}

TEST_F(ConsoleExprTest, ErrorsOnlyTheMachineCanTellComeWhenEvaluating) {
    // r0 holds 10h from SetUp, so r0 - 10h is 0, r0 + 0FFF0h is 10000h and r0 - 11h is -1. The
    // texts are well formed, and only the register's value makes them fail.
    const ErrorCase cases[] = {
        {"10 / (r0 - 10h)", "division by zero", 4},
        {"5 % (r0 - 10h)", "division by zero", 3},
        {"[r0 + 0FFF0h]", "address 10000h outside the logical space (0-FFFFh)", 2},
        {"w[p:r0 - 11h]", "address -1 outside the physical space (0-1FFFFFh)", 3},
    };
    for (const ErrorCase& c : cases) {
        Expression x;
        ExprError e;
        int64_t v;
        const std::string text = c.text;
        ASSERT_TRUE(x.parse(text, 0, text.size(), &e)) << c.text << ": " << e.message;
        EXPECT_FALSE(x.evaluate(&v, &e)) << c.text;
        EXPECT_EQ(e.message, c.message) << c.text;
        EXPECT_EQ(e.column, c.column) << c.text;
        // truth() is called without an error object and reports the failed evaluation as -1.
        EXPECT_EQ(x.truth(), -1) << c.text;
    }
}

TEST_F(ConsoleExprTest, ColumnsCountInTheWholeLine) {
    const std::string line = "break 1000h if r0 == nothing";
    Expression x;
    ExprError e;
    // "nothing" starts at index 21 of the line, hence column 22; counted from the start of the
    // range at 15 it would be 7.
    EXPECT_FALSE(x.parse(line, 15, line.size(), &e));
    EXPECT_EQ(e.message, "unknown name 'nothing'");
    EXPECT_EQ(e.column, 22);
    // The third argument is an end index, not a length, and is itself excluded: 14 to 18 covers "
    // r0 " and stops before "==". text() then returns it without the surrounding spaces.
    ASSERT_TRUE(x.parse(line, 14, 18, &e)) << e.message;
    EXPECT_EQ(x.text(), "r0");
}

TEST_F(ConsoleExprTest, AddressesTakeTheCommandFilesPrefixes) {
    struct Case {
        const char* text;
        Space space;
        int64_t value;
    };
    // After r: a register name stands for its index, not its contents: r:UARTT is 2Bh, and r:r0 +
    // 1 is 0 + 1 = 1 rather than 10h + 1. After p: the symbol gives its physical address, 2345h
    // instead of 4345h.
    const Case cases[] = {
        {"1234h", Space::LOGICAL, 0x1234}, {"p:banked", Space::PHYSICAL, 0x2345}, {"P:10h", Space::PHYSICAL, 0x10},
        {"v:3FFFh", Space::VRAM, 0x3FFF},  {"r:UARTT", Space::REGISTER, 0x2B},    {"r:5", Space::REGISTER, 5},
        {"b:1FFFFh", Space::BRAM, 0x1FFFF}, {"banked", Space::LOGICAL, 0x4345},   {"r:r0 + 1", Space::REGISTER, 1},
    };
    for (const Case& c : cases) {
        Expression x;
        ExprError e;
        // Starts at BRAM so that an address without a prefix yields LOGICAL only if parse_address
        // stored it.
        Space space = Space::BRAM;
        int64_t v = -1;
        const std::string text = c.text;
        ASSERT_TRUE(x.parse_address(text, 0, text.size(), &space, &e)) << c.text << ": " << e.message;
        ASSERT_TRUE(x.evaluate(&v, &e)) << c.text;
        EXPECT_EQ(space, c.space) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST_F(ConsoleExprTest, NestingIsBounded) {
    // The 70 parentheses are balanced, so depth is the only thing wrong with the text. The
    // brackets below are tested separately because they nest through memory reads.
    std::string deep(70, '(');
    deep += "1" + std::string(70, ')');
    Expression x;
    ExprError e;
    EXPECT_FALSE(x.parse(deep, 0, deep.size(), &e));
    EXPECT_EQ(e.message, "expression nested too deeply");
    std::string brackets;
    for (int i = 0; i < 70; ++i) brackets += "[";
    brackets += "0" + std::string(70, ']');
    EXPECT_FALSE(x.parse(brackets, 0, brackets.size(), &e));
    EXPECT_EQ(e.message, "expression nested too deeply");
    // Length without depth: 2000 additions side by side. r0 is not known until evaluation, so the
    // sum cannot be reduced to one constant while parsing.
    std::string wide = "1";
    for (int i = 0; i < 2000; ++i) wide += " + r0";
    EXPECT_FALSE(x.parse(wide, 0, wide.size(), &e));
    EXPECT_EQ(e.message, "expression too long");
}

TEST_F(ConsoleExprTest, RegisterNames) {
    RegisterName r;
    std::string why;
    ASSERT_TRUE(register_by_name("IE0", &r, &why));
    EXPECT_EQ(r.kind, RegisterName::FILE);
    EXPECT_EQ(r.index, IE0);
    ASSERT_TRUE(register_by_name("R07", &r, &why));
    EXPECT_EQ(r.kind, RegisterName::WORKING);
    EXPECT_EQ(r.index, 7);
    ASSERT_TRUE(register_by_name("rr14", &r, &why));
    // The pair's value combines r14 = 1Eh and r15 = 1Fh, high byte first.
    EXPECT_EQ(register_value(r), 0x1E1Fu);
    EXPECT_FALSE(register_by_name("table", &r, &why));
    // Both failures return false, and why tells them apart: empty when the word is no register
    // name at all, so it may still be a symbol such as table, and filled when it looks like a
    // register that does not exist, such as rr15.
    EXPECT_TRUE(why.empty());
    EXPECT_FALSE(register_by_name("rr15", &r, &why));
    EXPECT_EQ(why, "no register pair rr15 (rr0, rr2 .. rr14)");
}

}  // namespace
