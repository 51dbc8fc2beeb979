// The disassembler: text, values and length of every opcode family and operand form,
// in hexadecimal and decimal; illegal forms; addresses, symbols and register labels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/machine.h"
#include "core/registers.h"
#include "cpu/cpu.h"
#include "debugger/breakpoints.h"
#include "debugger/disasm.h"
#include "debugger/format.h"
#include "debugger/symbols.h"
#include "machine_fixture.h"

namespace {

// Places instruction bytes in emulated memory, disassembles them and compares the text, operand
// values and length with expected rows. A row passes from check to run, then through place and
// poke into read_pages, where 4 KB pages are picked by the top four address bits (1234h is page 1,
// offset 234h). The fixture gives registers and memory recognisable contents beforehand, so a
// shown value tells which operand was read. Global switches choose hexadecimal or decimal numbers,
// symbols and register names, and single tests change them. The last tests need no machine: they
// format hand-filled lines and parse numbers.
void poke(uint16_t a, uint8_t v) { read_pages[a >> 12][a & 0x0FFF] = v; }

// The address is cut to 16 bits for each byte, so a sequence that passes FFFFh goes on at 0000h.
// Writing byte by byte also lets an instruction cross a page boundary.
void place(uint16_t at, const std::vector<uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) poke(static_cast<uint16_t>(at + i), bytes[i]);
}

// One instruction and what must be shown for it. The strings are compared whole, so values keeps
// the blank that follows each shown operand, and "" means that no operand value is shown.
struct Row {
    uint16_t at;
    std::vector<uint8_t> bytes;
    const char* text;
    const char* values;
    unsigned length;
};

void add_symbol(uint8_t bank, uint16_t address, const char* name) {
    SymbolRecord r{};
    r.address = address;
    r.bank = bank;
    // The record starts zeroed and the copy stops one character short of SYMBOL_NAME_SIZE, so a
    // name that is too long is cut and still ends in a zero, which strncpy alone would not add.
    std::strncpy(r.name, name, SYMBOL_NAME_SIZE - 1);
    // A failed ASSERT leaves this helper alone, not the calling test. The failure is recorded and
    // the test runs on without the symbol.
    ASSERT_TRUE(insert_symbol(r));
}

// A machine with known operand values:
//   r0-r9 = 12 34 40 05 E0 10 80 81 AB CD (rr0 1234h, rr2 4005h, rr4 E010h, rr8 ABCDh),
//   internal RAM byte a = a above 0Fh, except 3Fh = 77h, 40h = 99h, 45h = 55h, 80h = 66h,
//   81h = 67h and the stack top F0h-F2h = A1h A2h A3h (SPL = F0h);
//   IE1 = 07h, PS1 = C5h; external RAM E00Eh-E011h = 3B 3C 5A A5, FF20h = 42h;
//   ROM 1234h-1235h = 11h 22h.
class DisasmTest : public MachineTest {
protected:
    // The base setup comes first because everything below overwrites parts of the machine state it
    // prepares.
    void SetUp() override {
        MachineTest::SetUp();
        use_symbols = true;
        // With its own address in each byte, a shown value reveals where it was read: 0Bh(r03h)
        // with r3 = 05h must show [10h]=10h. The single bytes set further down lie inside this
        // range, so the loop has to run before them.
        for (unsigned a = 0x10; a < 0x100; ++a) INTERNAL_RAM[a] = static_cast<uint8_t>(a);
        // Several registers serve as pointers to known data: r2 = 40h leads to the byte 99h, and
        // the pair rr4 = E010h leads to 5Ah A5h in external RAM.
        const uint8_t regs[10] = {0x12, 0x34, 0x40, 0x05, 0xE0, 0x10, 0x80, 0x81, 0xAB, 0xCD};
        for (unsigned k = 0; k < 10; ++k) working_reg(k) = regs[k];
        for (unsigned k = 10; k < 16; ++k) working_reg(k) = 0;
        INTERNAL_RAM[0x3F] = 0x77;
        INTERNAL_RAM[0x40] = 0x99;
        INTERNAL_RAM[0x45] = 0x55;
        // Neighbouring bytes that differ show the byte order of words: RR80h must read 6667h, high
        // byte at the lower address.
        INTERNAL_RAM[0x80] = 0x66;
        INTERNAL_RAM[0x81] = 0x67;
        INTERNAL_RAM[0xF0] = 0xA1;
        INTERNAL_RAM[0xF1] = 0xA2;
        INTERNAL_RAM[0xF2] = 0xA3;
        reg_file[SPL] = 0xF0;
        reg_file[IE1] = 0x07;
        // C5h is 1100 0101 in binary, which the flag display spells from bit 7 down as CZsvdHbI: a
        // capital for a set bit, a small letter for a clear one.
        reg_file[PS1] = 0xC5;
        // Indexes into EXTERNAL_RAM count from E000h, so 000Eh here is what an operand reaches as
        // E00Eh, and 1F20h is FF20h.
        EXTERNAL_RAM[0x000E] = 0x3B;
        EXTERNAL_RAM[0x000F] = 0x3C;
        EXTERNAL_RAM[0x0010] = 0x5A;
        EXTERNAL_RAM[0x0011] = 0xA5;
        EXTERNAL_RAM[0x1F20] = 0x42;
        EXTERNAL_ROM[0x1234] = 0x11;
        EXTERNAL_ROM[0x1235] = 0x22;
    }

    // The length comes back twice, in the line and through the reference argument, and the two
    // must agree. The row's own text, values and length are not compared here, so a test that
    // calls run directly checks the fields it needs. Bytes of an earlier, longer row stay in
    // memory behind a shorter one and must not affect it.
    disasm_line run(const Row& row) {
        place(row.at, row.bytes);
        disasm_line line;
        uint8_t length = 0;
        disassemble(row.at, line, length);
        EXPECT_EQ(length, line.length);
        return line;
    }

    // Rows share one machine and are not reset in between, so disassembling must change no
    // register: after the row for ADD r02h,(r02h)+ a later row still expects r02h=40h. The
    // expectations do not stop the loop, and the trace names the row that failed.
    void check(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            disasm_line line = run(row);
            EXPECT_STREQ(line.text, row.text);
            EXPECT_STREQ(line.values, row.values);
            EXPECT_EQ(line.length, row.length);
        }
    }
};

// Branch targets count from the next instruction, with a signed displacement. At 0200h, D7h FEh is
// two bytes long, so the target is 0202h - 2 = 0200h; at 0004h, DBh F0h gives 0006h - 10h, which
// wraps to FFF6h. CALS adds the low 12 bits of its two bytes to 1000h: EAh 34h calls 1A34h.
TEST_F(DisasmTest, EveryFamilyAndOperandFormInHexadecimal) {
    // Values follow the printed operand order, and memory operands show the address really
    // reached: 40h(r03h) is 40h + 05h = 45h, and -(r02h) shows 3Fh, one below the pointer. A
    // register field of zero in an indexed form means a direct address instead, so 28h 80h 20h
    // reads FF20h. In two-register forms such as 41h 11h 80h the source byte comes first in
    // memory, but the destination is printed first.
    check({
        // single-operand R and @r
        {0x0100, {0x00, 0x80}, "CLR R80h", "R80h=66h ", 2},
        {0x0100, {0x0E, 0x11}, "PUSH R11h", "R11h=07h [F0h]=A1h ", 2},
        {0x0100, {0x0F, 0x03}, "POP R03h", "R03h=05h [F0h]=A1h ", 2},
        {0x0100, {0x1A, 0x13}, "RR @r02h", "[40h]=99h ", 2},
        {0x0100, {0x1B, 0x17}, "POP @r02h", "[40h]=99h ", 2},
        // two-operand byte ALU
        {0x0100, {0x11, 0x0A}, "ADD r01h,r02h", "r01h=34h r02h=40h ", 2},
        {0x0100, {0x41, 0x11, 0x80}, "ADD R80h,R11h", "R80h=66h R11h=07h ", 3},
        {0x0100, {0x56, 0x0F, 0x80}, "OR R80h,#0Fh", "R80h=66h ", 3},
        {0x0100, {0x58, 0x12, 0x1E}, "MOV R1Eh,#12h", "R1Eh=00h ", 3},
        {0x0100, {0x48, 0x11, 0x80}, "MOV R80h,R11h", "R80h=66h R11h=07h ", 3},
        // word operations
        {0x0100, {0x18, 0x80}, "INCW RR80h", "RR80h=6667h ", 2},
        {0x0100, {0x19, 0x04}, "DECW RR04h", "RR04h=E010h ", 2},
        {0x0100, {0x1E, 0x08}, "PUSHW RR08h", "RR08h=ABCDh [F0h]=A1h,A2h ", 2},
        {0x0100, {0x1F, 0x80}, "POPW RR80h", "RR80h=6667h [F0h]=A1h,A2h ", 2},
        {0x0100, {0x2C, 0x04}, "EXTS RR04h", "RR04h=E010h ", 2},
        {0x0100, {0x4A, 0x04, 0x80}, "MOVW RR80h,RR04h", "RR80h=6667h RR04h=E010h ", 3},
        {0x0100, {0x4B, 0x80, 0xBE, 0xEF}, "MOVW RR80h,#BEEFh", "RR80h=6667h ", 4},
        {0x0100, {0x4C, 0x03, 0x80}, "MULT RR80h,R03h", "RR80h=6667h R03h=05h ", 3},
        {0x0100, {0x4D, 0x10, 0x80}, "MULT RR80h,#10h", "RR80h=6667h ", 3},
        {0x0100, {0x5C, 0x04, 0x80}, "DIV RR80h,RR04h", "RR80h=6667h RR04h=E010h ", 3},
        {0x0100, {0x5D, 0x03, 0x80}, "DIV RR80h,#03h", "RR80h=6667h ", 3},
        {0x0100, {0x64, 0x04, 0x80}, "SBCW RR80h,RR04h", "RR80h=6667h RR04h=E010h ", 3},
        {0x0100, {0x6D, 0x80, 0x00, 0xFF}, "ANDW RR80h,#00FFh", "RR80h=6667h ", 4},
        // bits
        {0x0100, {0x1C, 0x1D, 0x0B}, "BCLR 0Bh(r03h),#05h", "[10h]=10h ", 3},
        {0x0100, {0x1D, 0x07, 0x20}, "BSET FF20h,#07h", "[FF20h]=42h ", 3},
        {0x0100, {0xA3, 0x80}, "BCLR R80h,#03h", "R80h=66h ", 2},
        {0x0100, {0xAF, 0x11}, "BSET R11h,#07h", "R11h=07h ", 2},
        {0x0100, {0x4E, 0x03, 0x1F}, "BMOV BF,R1Fh,#03h", "BF=0 R1Fh=C5h ", 3},
        {0x0100, {0x4E, 0x43, 0x1F}, "BMOV R1Fh,#03h,BF", "R1Fh=C5h BF=0 ", 3},
        {0x0100, {0x4F, 0x02, 0x80}, "BCMP BF,R80h,#02h", "BF=0 R80h=66h ", 3},
        {0x0100, {0x4F, 0x42, 0x80}, "BAND BF,R80h,#02h", "BF=0 R80h=66h ", 3},
        {0x0100, {0x4F, 0x81, 0x80}, "BOR R80h,#01h,BF", "R80h=66h BF=0 ", 3},
        {0x0100, {0x4F, 0xC1, 0x80}, "BXOR R80h,#01h,BF", "R80h=66h BF=0 ", 3},
        {0x0100, {0x2F, 0x11, 0x0F}, "BTST R11h,#0Fh", "R11h=07h ", 3},
        {0x0100, {0x85, 0x11, 0x10}, "BBC R11h,#05h,0113h", "R11h=07h ", 3},
        {0x0100, {0x8A, 0x80, 0xFD}, "BBS R80h,#02h,0100h", "R80h=66h ", 3},
        {0x0100, {0x2A, 0x1D, 0x0B, 0xFC}, "BBC 0Bh(r03h),#05h,0100h", "[10h]=10h ", 4},
        {0x0100, {0x2B, 0x00, 0x20, 0x10}, "BBS FF20h,#00h,0114h", "[FF20h]=42h ", 4},
        // the 8-bit-pointer modes
        {0x0100, {0x20, 0x1A}, "CMP r03h,@r02h", "r03h=05h [40h]=99h ", 2},
        {0x0100, {0x21, 0x52}, "ADD r02h,(r02h)+", "r02h=40h [40h]=99h ", 2},
        {0x0100, {0x22, 0x8B, 0x40}, "SUB r01h,40h(r03h)", "r01h=34h [45h]=55h ", 3},
        {0x0100, {0x28, 0x80, 0x20}, "MOV r00h,FF20h", "r00h=12h [FF20h]=42h ", 3},
        {0x0100, {0x29, 0xD2}, "MOV -(r02h),r02h", "[3Fh]=77h r02h=40h ", 2},
        // the 16-bit-pointer modes, byte and word data
        {0x0100, {0x30, 0x24}, "CMP r04h,@rr04h", "r04h=E0h [E010h]=5Ah ", 2},
        {0x0100, {0x38, 0x41}, "MOV r00h,(rr08h)+", "r00h=12h [ABCDh]=00h ", 2},
        {0x0100, {0x39, 0x84, 0x12, 0x00}, "MOV 1200h(rr04h),r00h", "[F210h]=00h r00h=12h ", 4},
        {0x0100, {0x37, 0xC4}, "XOR r00h,-(rr04h)", "r00h=12h [E00Fh]=3Ch ", 2},
        {0x0100, {0x3A, 0x80, 0x12, 0x34}, "MOVW rr00h,1234h", "rr00h=1234h [1234h]=1122h ", 4},
        {0x0100, {0x3A, 0x04}, "MOVW rr00h,@rr04h", "rr00h=1234h [E010h]=5AA5h ", 2},
        {0x0100, {0x3B, 0xE4}, "MOVW -(rr04h),rr04h", "[E00Eh]=3B3Ch rr04h=E010h ", 2},
        {0x0100, {0x3C, 0x0A}, "MOVW rr08h,rr02h", "rr08h=ABCDh rr02h=4005h ", 2},
        // moves and DM
        {0x0100, {0x2D, 0x33}, "DM #33h", "", 2},
        {0x0100, {0x3D, 0x1F}, "DM R1Fh", "R1Fh=C5h ", 2},
        {0x0100, {0x2E, 0x40}, "MOV PS0,#40h", "", 2},
        {0x0100, {0x5E, 0x80, 0x0F, 0x11}, "MOVM R80h,#0Fh,R11h", "R80h=66h R11h=07h ", 4},
        {0x0100, {0x5F, 0x80, 0x0F, 0x30}, "MOVM R80h,#0Fh,#30h", "R80h=66h ", 4},
        {0x0100, {0x79, 0x12, 0x34}, "MOVW rr08h,#1234h", "rr08h=ABCDh ", 3},
        {0x0100, {0xB2, 0x80}, "MOV r02h,R80h", "r02h=40h R80h=66h ", 2},
        {0x0100, {0xBA, 0x80}, "MOV R80h,r02h", "R80h=66h r02h=40h ", 2},
        {0x0100, {0xC7, 0x99}, "MOV r07h,#99h", "r07h=81h ", 2},
        {0x0100, {0xC9, 0x05}, "MOV p11h,#05h", "p11h=07h ", 2},
        // jumps, calls, branches
        {0x0100, {0x3E, 0x04}, "JMP @rr04h", "[E010h]=5AA5h ", 2},
        {0x0100, {0x3F, 0x02}, "CALL @rr02h", "[4005h]=FFFFh [F0h]=A1h,A2h ", 2},
        {0x0100, {0x3F, 0x40, 0x12, 0x34}, "CALL @1234h", "[1234h]=1122h ", 4},
        {0x0100, {0x3E, 0x58, 0x12, 0x30}, "JMP @1230h(r03h)", "[1235h]=22FFh ", 4},
        {0x0100, {0x49, 0x12, 0x34}, "CALL 1234h", "[F0h]=A1h,A2h ", 3},
        {0x0100, {0x72, 0xFE}, "DBNZ r02h,0100h", "r02h=40h ", 2},
        {0x0100, {0x9E, 0x20, 0x00}, "JMP NZ,2000h", "PS1=C5h (CZsvdHbI) ", 3},
        {0x0200, {0xD7, 0xFE}, "BR C,0200h", "PS1=C5h (CZsvdHbI) ", 2},
        {0x0100, {0xD0, 0x80}, "BR F,0082h", "PS1=C5h (CZsvdHbI) ", 2},
        {0x0100, {0xD8, 0x7F}, "BR T,0181h", "PS1=C5h (CZsvdHbI) ", 2},
        {0x0004, {0xDB, 0xF0}, "BR UGT,FFF6h", "PS1=C5h (CZsvdHbI) ", 2},
        {0x0100, {0xEA, 0x34}, "CALS 1A34h", "[F0h]=A1h,A2h ", 2},
        {0x0100, {0xE5, 0x20}, "CALS 1520h", "[F0h]=A1h,A2h ", 2},
        // control
        {0x0100, {0xF0}, "STOP", "", 1},
        {0x0100, {0xF1}, "HALT", "", 1},
        {0x0100, {0xF8}, "RET", "[F0h]=A1h,A2h ", 1},
        {0x0100, {0xF9}, "IRET", "[F0h]=A1h,A2h,A3h ", 1},
        {0x0100, {0xFA}, "CLRC", "PS1=C5h (CZsvdHbI) ", 1},
        {0x0100, {0xFB}, "COMC", "PS1=C5h (CZsvdHbI) ", 1},
        {0x0100, {0xFC}, "SETC", "PS1=C5h (CZsvdHbI) ", 1},
        {0x0100, {0xFD}, "EI", "PS1=C5h (CZsvdHbI) ", 1},
        {0x0100, {0xFE}, "DI", "PS1=C5h (CZsvdHbI) ", 1},
        {0x0100, {0xFF}, "NOP", "", 1},
    });
}

// Byte numbers take three digits and word numbers five, with leading zeros and no h. The same
// machine values apply: 40h(r03h) becomes 064(r003), its address 45h is [069] and its content 55h
// is 085.
TEST_F(DisasmTest, DecimalDisplayPrintsEveryNumberInDecimal) {
    hex_display = false;
    check({
        {0x0100, {0x11, 0x0A}, "ADD r001,r002", "r001=052 r002=064 ", 2},
        {0x0100, {0x3A, 0x80, 0x12, 0x34}, "MOVW rr000,04660", "rr000=04660 [04660]=04386 ", 4},
        {0x0100, {0x22, 0x8B, 0x40}, "SUB r001,064(r003)", "r001=052 [069]=085 ", 3},
        {0x0100, {0x1D, 0x07, 0x20}, "BSET 65312,#007", "[65312]=066 ", 3},
        {0x0200, {0xD7, 0xFE}, "BR C,00512", "PS1=197 (CZsvdHbI) ", 2},
        {0x0100, {0x0E, 0x11}, "PUSH R017", "R017=007 [240]=161 ", 2},
        {0x0100, {0x6D, 0x80, 0x00, 0xFF}, "ANDW RR128,#00255", "RR128=26215 ", 4},
        {0x0100, {0x59}, "ILLEGAL(089)", "", 1},
    });
    // Only the address and bytes fields matter here, so the empty strings in the row are never
    // compared. Unused byte columns hold XXX, as wide as a three-digit number or two hexadecimal
    // digits with h.
    disasm_line line = run({0x0100, {0x0A, 0x0A}, "", "", 2});
    EXPECT_STREQ(line.address, "00256");
    EXPECT_STREQ(line.bytes, "010 010 XXX XXX ");
}

// An illegal form still needs a definite length, since that decides where the next line of a
// listing begins; it shows no operand values. The operand byte can make a legal opcode illegal:
// 1Ah 13h is RR @r02h, but 1Ah 40h, with a bit set in the top two, is refused. Some families keep
// their mnemonic before the word ILLEGAL.
TEST_F(DisasmTest, IllegalFormsAndTheirLengths) {
    check({
        {0x0100, {0x59}, "ILLEGAL(59h)", "", 1},
        {0x0100, {0xF2}, "ILLEGAL(F2h)", "", 1},
        {0x0100, {0xF7}, "ILLEGAL(F7h)", "", 1},
        {0x0100, {0x5A, 0x41, 0x12}, "ILLEGAL(5Ah)", "", 3},
        {0x0100, {0x5B, 0x80, 0x80, 0x12}, "ILLEGAL(5Bh)", "", 3},
        {0x0100, {0x1A, 0x40}, "ILLEGAL(1Ah)", "", 2},
        {0x0100, {0x1B, 0xC7}, "ILLEGAL(1Bh)", "", 2},
        {0x0100, {0x1C, 0x80, 0x00}, "BCLR ILLEGAL(1Ch)", "", 3},
        {0x0100, {0x1D, 0x47, 0x00}, "BSET ILLEGAL(1Dh)", "", 3},
        {0x0100, {0x2A, 0xC0, 0x00, 0x00}, "ILLEGAL(2Ah)", "", 4},
        {0x0100, {0x2B, 0x40, 0x00, 0x00}, "ILLEGAL(2Bh)", "", 4},
        {0x0100, {0x3C, 0x52}, "MOVW ILLEGAL(3Ch)", "", 2},
        {0x0100, {0x3E, 0x08}, "ILLEGAL(3Eh)", "", 2},
        {0x0100, {0x3F, 0x41, 0x12, 0x34}, "ILLEGAL(3Fh)", "", 4},
        {0x0100, {0x3E, 0x80}, "ILLEGAL(3Eh)", "", 2},
        {0x0100, {0x3F, 0xC0}, "ILLEGAL(3Fh)", "", 2},
        {0x0100, {0x4E, 0x80, 0x11}, "ILLEGAL(4Eh)", "", 3},
        {0x0100, {0x4E, 0xC3, 0x11}, "ILLEGAL(4Eh)", "", 3},
        // the forms the CPU refuses besides those: shown as illegal too
        {0x0100, {0x10, 0x40}, "ILLEGAL(10h)", "", 2},
        {0x0100, {0x17, 0xC9}, "ILLEGAL(17h)", "", 2},
        {0x0100, {0x4E, 0x08, 0x11}, "ILLEGAL(4Eh)", "", 3},
        {0x0100, {0x4F, 0x48, 0x11}, "ILLEGAL(4Fh)", "", 3},
    });
}

TEST_F(DisasmTest, AddressPhysicalAndBytesFields) {
    struct Case {
        uint16_t at;
        const char* address;
        const char* physical;
    };
    // Each MMU register maps 8 KB, and the physical address is its value times 2000h plus the
    // offset in the bank: 1000h with MMU0 = 3 gives 6000h + 1000h = 7000h, and 9FFFh with MMU4 =
    // 21h gives 42000h + 1FFFh = 43FFFh. Below 1000h and from A000h up the field stays empty.
    write_reg(MMU0, 3);
    write_reg(MMU4, 0x21);
    for (const Case& c : std::vector<Case>{{0x0FFF, "0FFFh", ""},
                                           {0x1000, "1000h", "007000h"},
                                           {0x2345, "2345h", "000345h"},
                                           {0x9FFF, "9FFFh", "043FFFh"},
                                           {0xA000, "A000h", ""},
                                           {0xE000, "E000h", ""}}) {
        SCOPED_TRACE(c.address);
        disasm_line line;
        uint8_t length;
        // Whatever bytes stand at the address are decoded; the two address fields do not depend on
        // them.
        disassemble(c.at, line, length);
        EXPECT_STREQ(line.address, c.address);
        EXPECT_STREQ(line.physical, c.physical);
    }
    disasm_line one = run({0x0100, {0xFF}, "", "", 1});
    EXPECT_STREQ(one.bytes, "FFh XXX XXX XXX ");
    disasm_line four = run({0x0100, {0x5E, 0x80, 0x0F, 0x11}, "", "", 4});
    EXPECT_STREQ(four.bytes, "5Eh 80h 0Fh 11h ");
}

// Operand addresses are cut to 16 bits, so the bytes after FFFFh come from 0000h. The parts are
// placed separately to show where each one lies.
TEST_F(DisasmTest, InstructionAtTheTopOfMemoryWrapsToZero) {
    place(0xFFFF, {0x49});
    place(0x0000, {0x12, 0x34});
    disasm_line line;
    uint8_t length;
    disassemble(0xFFFF, line, length);
    EXPECT_STREQ(line.text, "CALL 1234h");
    EXPECT_STREQ(line.bytes, "49h 12h 34h XXX ");
    // Here the boundary falls between the register byte and the immediate word, so both bytes of
    // BEEFh come from the bottom of memory.
    place(0xFFFE, {0x4B, 0x80});
    place(0x0000, {0xBE, 0xEF});
    disassemble(0xFFFE, line, length);
    EXPECT_STREQ(line.text, "MOVW RR80h,#BEEFh");
}

// Names are padded on the left to six characters, the width of SG0W15, in the text and in the
// values alike. RR1Ch shows 00F0h, the stack pointer pair SPH and SPL, but keeps its number.
TEST_F(DisasmTest, RegisterLabelsAreRightAlignedNamesOfTheRegisterFile) {
    rf_labels = true;
    check({
        {0x0100, {0x58, 0x12, 0x1E}, "MOV    PS0,#12h", "   PS0=00h ", 3},
        {0x0100, {0x41, 0x2B, 0x11}, "ADD    IE1, UARTT", "   IE1=07h  UARTT=FFh ", 3},
        {0x0100, {0x00, 0x6F}, "CLR SG0W15", "SG0W15=00h ", 2},
        // above 7Fh, unnamed registers and RR operands never take a name
        {0x0100, {0x58, 0x12, 0x80}, "MOV R80h,#12h", "R80h=66h ", 3},
        {0x0100, {0x00, 0x18}, "CLR R18h", "R18h=00h ", 2},
        {0x0100, {0x18, 0x1C}, "INCW RR1Ch", "RR1Ch=00F0h ", 2},
    });
}

// A banked address is looked up by its physical number: CALL 2010h lies in the range of MMU1 = 5,
// so its key is 5 * 2000h + 10h = A010h and finds Start. Addresses outside the banks and register
// operands are looked up by their own number. A found name also replaces the number in the values.
TEST_F(DisasmTest, SymbolsNameAddressOperandsBankedCodeByItsPhysicalAddress) {
    write_reg(MMU1, 5);                  // 2000h-3FFFh show physical A000h-BFFFh
    add_symbol(5, 0x0010, "Start");      // key A010h
    add_symbol(7, 0x0010, "RamThing");   // key E010h: logical E010h lies outside the banks
    add_symbol(0, 0x0080, "Counter");    // key 80h: register-space operand 80h
    add_symbol(0, 0x2010, "NotThis");    // key 0010h + 0 (the logical number of Start)
    check({
        {0x0100, {0x49, 0x20, 0x10}, "CALL Start", "[F0h]=A1h,A2h ", 3},
        {0x0100, {0x98, 0xE0, 0x10}, "JMP T,RamThing", "PS1=C5h (CZsvdHbI) ", 3},
        {0x0100, {0x00, 0x80}, "CLR Counter", "Counter=66h ", 2},
        {0x0100, {0x18, 0x80}, "INCW Counter", "Counter=6667h ", 2},
        {0x0100, {0x3A, 0x80, 0xE0, 0x10}, "MOVW rr00h,RamThing", "rr00h=1234h [RamThing]=5AA5h ", 4},
    });
    // The records stay in the table; just the switch changes. The number that returns is the
    // logical address 2010h, not the physical key.
    use_symbols = false;
    check({{0x0100, {0x49, 0x20, 0x10}, "CALL 2010h", "[F0h]=A1h,A2h ", 3}});
}

// Bit 40h of SYS makes SPH and SPL one 16-bit pointer, here E00Fh, and IRET shows the three bytes
// from there on. With the bit clear, SPL alone addresses internal RAM.
TEST_F(DisasmTest, SixteenBitStackModeShowsTheWordStackPointer) {
    reg_file[SYS] = 0x40;
    reg_file[SPH] = 0xE0;
    reg_file[SPL] = 0x0F;
    check({{0x0100, {0xF9}, "IRET", "[E00Fh]=3Ch,5Ah,A5h ", 1}});
    reg_file[SYS] = 0x00;
    reg_file[SPL] = 0xFF;  // the 8-bit stack wraps inside page 0
    // The second byte of the return address is read from 00h after the wrap, so RAM there is given
    // the value of r0, 12h, which the row expects.
    INTERNAL_RAM[0x00] = working_reg(0);
    check({{0x0100, {0xF8}, "RET", "[FFh]=FFh,12h ", 1}});
}

TEST_F(DisasmTest, OperandReadsFireBreakpointsUnlessTheCountIsHeld) {
    place(0x0100, {0x28, 0x80, 0x20});  // MOV r00h,FF20h
    add_breakpoint(0xFF20, BP_READ_MEM, BP_ANY_VALUE, false);
    add_breakpoint(0x0100, BP_READ_MEM, BP_ANY_VALUE, false);  // the instruction bytes
    disasm_line line;
    uint8_t length;
    // The held call has to come first: break_flag would already be set after the call that fires.
    // The count must be back at 2 afterwards, or the breakpoints would stay disabled.
    without_breakpoints([&] { disassemble(0x0100, line, length); });
    EXPECT_FALSE(break_flag);
    EXPECT_EQ(breakpoint_count, 2);
    disassemble(0x0100, line, length);
    EXPECT_TRUE(break_flag);

    // The flag is cleared by hand so that the last expectation speaks for the next call alone.
    // Moving the first breakpoint away from FF20h leaves the one at 0100h, which reading the
    // opcode must not trigger.
    break_flag = false;
    breakpoints[0].address = 0x0FFF;  // only the opcode's own address is left
    disassemble(0x0100, line, length);
    EXPECT_FALSE(break_flag) << "instruction bytes are read like a fetch";
}

// Both registers are shown before the status is checked, so a side effect of displaying either one
// on UARTS would be caught.
TEST_F(DisasmTest, ShowingUartRegistersLeavesTheUartAlone) {
    reg_file[UARTS] = 0x1D;
    reg_file[UARTR] = 0x41;
    check({
        {0x0100, {0x00, 0x2D}, "CLR R2Dh", "R2Dh=1Dh ", 2},
        {0x0100, {0x00, 0x2C}, "CLR R2Ch", "R2Ch=41h ", 2},
    });
    EXPECT_EQ(reg_file[UARTS], 0x1D);
}

TEST_F(DisasmTest, TextsAndValuesStayWithinTheirFields) {
    // Long symbol names on every operand of the widest forms.
    use_symbols = true;
    // Every register-space address gets a long name, so whichever register an opcode refers to,
    // its symbol is as wide as a name can be here.
    for (unsigned k = 0; k < 0x100; ++k) add_symbol(0, static_cast<uint16_t>(k), "ABCDEFGHIJKLMNOP");
    add_symbol(0x7F, 0x1F20, "ABCDEFGHIJKLMNOP");
    hex_display = false;
    // Each opcode is tried with the same three bytes behind it, illegal ones included. A field
    // must stay shorter than DISASM_FIELD_SIZE to leave room for its closing zero, and the length
    // must fit the four byte columns.
    for (unsigned op = 0; op < 256; ++op) {
        place(0x0100, {static_cast<uint8_t>(op), 0x80, 0x81, 0x82});
        disasm_line line;
        uint8_t length;
        disassemble(0x0100, line, length);
        for (const char* field : {line.address, line.physical, line.bytes, line.text, line.values})
            EXPECT_LT(std::strlen(field), DISASM_FIELD_SIZE);
        EXPECT_GE(length, 1);
        EXPECT_LE(length, 4);
        EXPECT_EQ(std::strncmp(line.text, " ", 1) != 0, true) << "text begins with the mnemonic";
    }
}

// The address with its separator takes 8 characters and the bytes 16, so the text starts at column
// 24, and values start 25 columns later. Without values the padding of a short text remains.
TEST(DisasmFormat, RowJoinsTheFieldsWithTheTextInTwentyFiveColumns) {
    disasm_line line{};
    std::strcpy(line.address, "0100h");
    std::strcpy(line.bytes, "FFh XXX XXX XXX ");
    std::strcpy(line.text, "NOP");
    std::strcpy(line.values, "x ");
    char row[400];
    format_disasm_row(row, sizeof row, line, true);
    EXPECT_STREQ(row, "0100h : FFh XXX XXX XXX NOP                      x ");
    EXPECT_EQ(std::string(row).find("NOP"), 24u);
    format_disasm_row(row, sizeof row, line, false);
    EXPECT_STREQ(row, "0100h : FFh XXX XXX XXX NOP                      ");
}

// Padding alone would leave no gap once the text has 25 characters or more, so one blank is added
// there. A text of 23 characters gets its two padding blanks and nothing extra.
TEST(DisasmFormat, AnInstructionThatFillsItsColumnsKeepsOneBlankBeforeTheValues) {
    disasm_line line{};
    std::strcpy(line.address, "1024h");
    std::strcpy(line.bytes, "87h 01h 05h XXX ");
    std::strcpy(line.values, "R01h=04h ");
    // This local Row hides the one used by the machine tests; it pairs an instruction text with
    // the complete formatted row.
    struct Row { const char* text; const char* row; };
    const Row rows[] = {
        {"BBC R01h,#07h,game_step.m", "1024h : 87h 01h 05h XXX BBC R01h,#07h,game_step.m R01h=04h "},     // 25
        {"BBC R01h,#07h,game_step.move", "1024h : 87h 01h 05h XXX BBC R01h,#07h,game_step.move R01h=04h "},
        {"BBC R01h,#07h,game_step", "1024h : 87h 01h 05h XXX BBC R01h,#07h,game_step  R01h=04h "},       // 23: as before
    };
    char row[400];
    for (const Row& r : rows) {
        std::strcpy(line.text, r.text);
        format_disasm_row(row, sizeof row, line, true);
        EXPECT_STREQ(row, r.row);
    }
    std::strcpy(line.text, "BBC R01h,#07h,game_step.move");
    format_disasm_row(row, sizeof row, line, false);
    EXPECT_STREQ(row, "1024h : 87h 01h 05h XXX BBC R01h,#07h,game_step.move") << "no values, no blank";
}

// Parsing skips leading blanks and stops at the first character that is no digit of the current
// base, so 12abh loses its h, 12AB is 12 in decimal, and zz or an empty string gives 0. Nine
// hexadecimal digits exceed 32 bits and yield the largest value instead of a wrapped one.
TEST(ParseNumber, HexadecimalOrDecimalByTheDisplaySetting) {
    hex_display = true;
    EXPECT_EQ(parse_number(""), 0u);
    EXPECT_EQ(parse_number("12AB"), 0x12ABu);
    EXPECT_EQ(parse_number("12abh"), 0x12ABu);
    EXPECT_EQ(parse_number("  ff"), 0xFFu);
    EXPECT_EQ(parse_number("zz"), 0u);
    EXPECT_EQ(parse_number("123456789"), 0xFFFFFFFFu) << "too large for 32 bits";
    hex_display = false;
    EXPECT_EQ(parse_number("256"), 256u);
    EXPECT_EQ(parse_number("12AB"), 12u);
    EXPECT_EQ(parse_number(""), 0u);
    // No fixture runs for this test, so the global switch is set back here for whatever follows.
    // The expectations above do not leave the function when they fail, so this line is still
    // reached.
    hex_display = true;
}

}  // namespace
