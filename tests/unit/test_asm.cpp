// The assembler: the disassembler's text of every instruction form assembles back to its
// bytes; operand forms, directives and expressions give the bytes they should; faulty
// sources give their exact error lines and no image; the outputs load with the
// emulator's own loaders.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm_text.h"
#include "core/loaders.h"
#include "core/machine.h"
#include "debugger/disasm.h"
#include "debugger/format.h"
#include "debugger/script.h"
#include "debugger/symbols.h"
#include "machine_fixture.h"
#include "temp_dir.h"

namespace {

std::string hex_bytes(const std::vector<uint8_t>& b) {
    std::string s;
    char x[4];
    for (uint8_t v : b) {
        std::snprintf(x, sizeof x, "%s%02X", s.empty() ? "" : " ", v);
        s += x;
    }
    return s;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

void poke(uint16_t a, uint8_t v) { read_pages[a >> 12][a & 0x0FFF] = v; }

// Files the tests write land in a directory of the test's own.
class AsmTest : public MachineTest {
protected:
    TempCurrentDirectory dir_{"zentrix_asm_"};
};

// ---- Round trip: disassembly text -> assembler -> the same bytes ----

// For each opcode, every value of byte 1 with a few choices of bytes 2-3 is put into
// internal RAM at 0400h + 4i and disassembled there; the texts, each after an ORG of its
// address, are assembled as one source and must give back the instruction bytes. The only
// texts with two encodings are the direct addresses FF00h-FFFFh of the 16-bit-pointer
// group (30h-39h, mode 10 with pair field 0), which also exist as the shorter short-direct
// form of the 8-bit group: those assemble to the short form, which disassembles to the
// same text.
struct RoundTrip {
    unsigned forms = 0, identical = 0, shortened = 0;
    std::vector<std::string> failures;
};

void round_trip_opcode(unsigned op, uint8_t b2, uint8_t b3, RoundTrip& rt) {
    constexpr uint16_t BASE = 0x0400;
    std::string source;
    struct Form { uint16_t address; uint8_t bytes[4]; uint8_t length; std::string text; };
    std::vector<Form> forms;
    for (unsigned b1 = 0; b1 < 256; ++b1) {
        const uint16_t a = static_cast<uint16_t>(BASE + 4 * b1);
        const uint8_t bytes[4] = {static_cast<uint8_t>(op), static_cast<uint8_t>(b1), b2, b3};
        for (unsigned i = 0; i < 4; ++i) poke(static_cast<uint16_t>(a + i), bytes[i]);
        disasm_line line;
        uint8_t length;
        disassemble(a, line, length);
        if (std::string(line.text).find("ILLEGAL") != std::string::npos) continue;
        forms.push_back({a, {bytes[0], bytes[1], bytes[2], bytes[3]}, length, line.text});
        char org[32];
        std::snprintf(org, sizeof org, " ORG 0%04Xh\n", a);
        source += org;
        source += " " + std::string(line.text) + "\n";
    }
    if (forms.empty()) return;
    AsmResult r = assemble_text(source);
    if (!r.errors.empty()) {
        rt.failures.push_back("opcode " + std::to_string(op) + ": " + r.errors[0]);
        return;
    }
    for (const Form& f : forms) {
        ++rt.forms;
        const std::size_t at = f.address - r.start;
        std::vector<uint8_t> got(r.image.begin() + static_cast<long>(at),
                                 r.image.begin() + static_cast<long>(std::min<std::size_t>(at + f.length, r.image.size())));
        std::vector<uint8_t> want(f.bytes, f.bytes + f.length);
        if (got == want) {
            ++rt.identical;
            continue;
        }
        // The one known pair of encodings: the assembled short form must read the same.
        const bool direct16 = op >= 0x30 && op <= 0x39 && (f.bytes[1] & 0xC7) == 0x80 && f.bytes[2] == 0xFF;
        for (std::size_t i = 0; i < got.size(); ++i) poke(static_cast<uint16_t>(f.address + i), got[i]);
        disasm_line again;
        uint8_t length;
        disassemble(f.address, again, length);
        if (direct16 && length == 3 && got[0] == f.bytes[0] - 0x10 && f.text == again.text) {
            ++rt.shortened;
            continue;
        }
        rt.failures.push_back(f.text + ": " + hex_bytes(want) + " assembled as " + hex_bytes(got));
    }
}

TEST_F(AsmTest, EveryFormTheDisassemblerWritesAssemblesBackToItsBytes) {
    for (bool hex : {true, false}) {
        SCOPED_TRACE(hex ? "hexadecimal display" : "decimal display");
        hex_display = hex;
        RoundTrip rt;
        for (unsigned op = 0; op < 256; ++op) {
            // Bytes 2-3 as plain data, as an FFxxh address, and as a backward displacement.
            round_trip_opcode(op, 0x12, 0x34, rt);
            round_trip_opcode(op, 0xFF, 0x80, rt);
            round_trip_opcode(op, 0x80, 0xFE, rt);
        }
        std::string list;
        for (std::size_t i = 0; i < rt.failures.size() && i < 30; ++i) list += rt.failures[i] + "\n";
        EXPECT_TRUE(rt.failures.empty()) << rt.failures.size() << " forms do not come back:\n" << list;
        EXPECT_GT(rt.forms, 3u * 150u * 256u);
        // Only the FFxxh direct addresses of 30h-39h (10 opcodes x 8 register fields,
        // one choice of bytes 2-3) take the other encoding.
        EXPECT_EQ(rt.shortened, 10u * 8u);
        EXPECT_EQ(rt.identical + rt.shortened, rt.forms);
    }
}

// Every illegal form's text ("ILLEGAL(59h)", "MOVW ILLEGAL(3Ch)", ...) assembles to the
// bytes of the lowest operand bytes that show it (the text holds no more), and those
// disassemble to the same text and length; one-byte forms are their own bytes exactly.
TEST_F(AsmTest, EveryIllegalFormTheDisassemblerWritesAssemblesBackToItsText) {
    for (bool hex : {true, false}) {
        SCOPED_TRACE(hex ? "hexadecimal display" : "decimal display");
        hex_display = hex;
        struct Shown {
            std::vector<uint8_t> bytes;  // the first (lowest) bytes that show this text
            unsigned seen = 0;
        };
        std::map<std::string, Shown> texts;
        for (unsigned op = 0; op < 256; ++op) {
            for (unsigned b1 = 0; b1 < 256; ++b1) {
                const uint8_t bytes[4] = {static_cast<uint8_t>(op), static_cast<uint8_t>(b1), 0, 0};
                for (unsigned i = 0; i < 4; ++i) poke(static_cast<uint16_t>(0x400 + i), bytes[i]);
                disasm_line line;
                uint8_t length;
                disassemble(0x400, line, length);
                if (std::string(line.text).find("ILLEGAL") == std::string::npos) continue;
                Shown& s = texts[line.text];
                if (s.seen++ == 0) s.bytes.assign(bytes, bytes + length);
            }
        }
        ASSERT_TRUE(texts.count(hex ? "MOVW ILLEGAL(3Ch)" : "MOVW ILLEGAL(060)"));
        ASSERT_TRUE(texts.count(hex ? "BCLR ILLEGAL(1Ch)" : "BCLR ILLEGAL(028)"));
        ASSERT_TRUE(texts.count(hex ? "ILLEGAL(59h)" : "ILLEGAL(089)"));
        std::vector<std::string> failures;
        for (const auto& [text, shown] : texts) {
            AsmResult r = assemble_text(" ORG 0400h\n " + text + "\n");
            if (!r.errors.empty()) {
                failures.push_back(text + ": " + r.errors[0]);
                continue;
            }
            if (r.image != shown.bytes) {
                failures.push_back(text + ": " + hex_bytes(shown.bytes) + " assembled as " + hex_bytes(r.image));
                continue;
            }
            for (std::size_t i = 0; i < r.image.size(); ++i) poke(static_cast<uint16_t>(0x400 + i), r.image[i]);
            disasm_line again;
            uint8_t length;
            disassemble(0x400, again, length);
            if (text != again.text || length != r.image.size())
                failures.push_back(text + ": reads back as " + again.text);
            if (shown.bytes.size() == 1 && shown.seen != 256)
                failures.push_back(text + ": a one-byte form whatever follows it");
        }
        std::string list;
        for (const std::string& f : failures) list += f + "\n";
        EXPECT_TRUE(failures.empty()) << list;
        // 59h, F2h-F7h, 5Ah, 5Bh, 1Ah-1Dh, 2Ah, 2Bh, 3Ch, 3Eh, 3Fh, 4Eh and the forms that
        // check their operand byte the same way.
        EXPECT_GE(texts.size(), 17u);
    }
}

TEST_F(AsmTest, AWrongMnemonicBeforeAnIllegalFormIsAnError) {
    AsmResult r = assemble_text(" ORG 0400h\n BSET ILLEGAL(3Ch)\n ILLEGAL(00h)\n ILLEGAL(100h)\n");
    EXPECT_EQ(joined(r.errors), "main.asm:2:7: the illegal form of opcode 3Ch is written MOVW ILLEGAL(3Ch)\n"
                                "main.asm:3:9: opcode 00h has no illegal form\n"
                                "main.asm:4:9: an opcode is a byte\n");
    EXPECT_TRUE(r.image.empty());
}

TEST_F(AsmTest, RegisterNamesOfTheRegisterLabelDisplayAssembleAsRegisterOperands) {
    rf_labels = true;
    const uint8_t code[] = {0x58, 0x12, 0x1E, 0x48, 0x30, 0x31, 0x2E, 0x40};  // MOV PS0,#12h by 58h; MOV LCH,LCC
    for (unsigned i = 0; i < sizeof code; ++i) poke(static_cast<uint16_t>(0x400 + i), code[i]);
    std::string source = " ORG 0400h\n";
    uint16_t a = 0x400;
    for (int k = 0; k < 3; ++k) {
        disasm_line line;
        uint8_t length;
        disassemble(a, line, length);
        source += std::string(" ") + line.text + "\n";
        a = static_cast<uint16_t>(a + length);
    }
    AsmResult r = assemble_text(source);
    ASSERT_TRUE(r.errors.empty()) << joined(r.errors);
    // "MOV    PS0,#12h" reads like MOV PS0,#n, which is 2Eh: the one text two encodings share.
    EXPECT_EQ(hex_bytes(r.image), "2E 12 48 30 31 2E 40");
}

// ---- Sources and their bytes ----

struct Case {
    const char* source;
    const char* bytes;
};

TEST_F(AsmTest, OperandFormsDirectivesAndExpressionsGiveTheirBytes) {
    const Case cases[] = {
        // Working registers, pairs, register-space operands and their conversions.
        {"mov r1,#5", "C1 05"},
        {"MOV R01h,#05h", "58 05 01"},
        {"mov r9,#1", "58 01 09"},              // r8-r15 only as R
        {"inc r3", "08 03"},                     // INC takes R: r3 is R03h
        {"incw rr2", "18 02"},
        {"MOV p11h,#05h", "C9 05"},
        {"MOV IE1,#05h", "58 05 11"},            // a register name is an R operand
        {"mov R(80h+1),r2", "BA 81"},
        {"MOV r01h,R20h", "B1 20"},
        {"MOV R20h,r01h", "B9 20"},
        {"MOV R21h,R20h", "48 20 21"},
        {"ADD r01h,r02h", "11 0A"},
        {"ADD R01h,R02h", "41 02 01"},
        {"MOVW rr8,rr2", "3C 0A"},
        {"MOVW RR20h,#1234h", "4B 20 12 34"},
        {"MOVW rr14,#0ABCDh", "7F AB CD"},
        {"MULT RR20h,#3", "4D 03 20"},
        {"DIV RR20h,RR22h", "5C 22 20"},
        {"MOVM R20h,#0Fh,R21h", "5E 20 0F 21"},
        // A bare value where only a register-space operand fits is its address.
        {"v equ 85h\n inc v\n bset v,#1\n mov v,#3\n incw v\n bbc v,#0,0", "08 85 A9 85 58 03 85 18 85 80 85 F4"},
        {"v equ 85h\n mov r1,v\n bset 0FF85h,#1", "38 88 00 85 1D 01 85"},  // addresses where they fit
        // The 8-bit-pointer modes.
        {"CMP r03h,@r02h", "20 1A"},
        {"mov r1,(r2)+", "28 4A"},
        {"mov r1,-(r2)", "28 CA"},
        {"mov r1,10h(r2)", "28 8A 10"},
        {"mov r1,0FF20h", "28 88 20"},           // FFnnh: the short direct form
        {"mov 0FF20h,r1", "29 88 20"},
        {"mov @r1,#7", "5B 01 07"},              // executed by the CPU; shown as ILLEGAL(5Bh)
        {"cmp 5(r1),#7", "5A 81 05 07"},
        // The 16-bit-pointer modes.
        {"mov r1,@rr2", "38 0A"},
        {"mov r1,(rr2)+", "38 4A"},
        {"mov r1,-(rr2)", "38 CA"},
        {"mov r1,1234h(rr2)", "38 8A 12 34"},
        {"mov r1,1234h", "38 88 12 34"},
        {"movw rr4,@rr2", "3A 22"},
        {"movw 1234h,rr4", "3B A0 12 34"},
        // Bits, BF, conditions, branches and calls.
        {"bset R20h,#3", "AB 20"},
        {"bclr 5(r1),#2", "1C 0A 05"},
        {"bclr 0FF40h,#2", "1C 02 40"},
        {"BMOV BF,R20h,#3", "4E 03 20"},
        {"BMOV R20h,#3,BF", "4E 43 20"},
        {"BAND BF,R20h,#1", "4F 41 20"},
        {"BXOR R20h,#1,BF", "4F C1 20"},
        {"BTST R20h,#80h", "2F 20 80"},
        {" org 100h\nhere: br z,here", "D6 FE"},
        {" org 100h\n br here\nhere:", "D8 00"},            // BR without a condition is BR T
        {" org 100h\n jmp 1234h\n jmp nz,1234h", "98 12 34 9E 12 34"},
        {" org 100h\n dbnz r2,$", "72 FE"},
        {" org 100h\n bbs R20h,#1,$", "89 20 FD"},
        {" org 100h\n bbc 3(r1),#1,$", "2A 09 03 FC"},
        {"call 1234h\n call @rr2\n call @1234h\n jmp @1234h(r3)", "49 12 34 3F 02 3F 40 12 34 3E 58 12 34"},
        {"cals 1520h", "E5 20"},
        {"dm #3\n dm R20h\n exts RR20h", "2D 03 3D 20 2C 20"},
        {"mov ps0,#40h\n halt\n nop\n iret", "2E 40 F1 FF F9"},
        {"clr @r3\n swap @r2\n pop @r1", "1A 18 1B 15 1B 0F"},
        // Numbers as the debugger writes them, in either case, and expressions.
        {"mov r0,#010", "C0 0A"},                // decimal, leading zeros
        {"mov r0,#0ah\n mov r0,#0x1F\n mov r0,#0b101", "C0 0A C0 1F C0 05"},
        {"mov r0,#'A'", "C0 41"},
        {"mov r0,#-1", "C0 FF"},
        {"db 1+2*3, (1+2)*3, 7/2, 7%2, 1<<4, 80h>>4, 6&3, 6|1, 6^3, ~0 & 0FFh", "07 09 03 01 10 08 02 07 05 FF"},
        {"db -(2-3), HIGH(1234h), LOW(1234h)", "01 12 34"},
        {"v equ 2\nw = v*3\n db v,w", "02 06"},
        {" db w\nw equ 9", "09"},                 // forward reference to an EQU
        // Data, placement and conditional assembly.
        {"db \"Hi\",0\n dw 1234h,-2", "48 69 00 12 34 FF FE"},
        {"db 'ab'", "61 62"},
        {" org 10h\n db $\n ds 2\n db $", "10 FF FF 13"},  // DS reserves: the gap is FFh
        {" ds 2,0AAh\n db 1", "AA AA 01"},
        {" org 1001h\n align 4\n db $ & 0FFh", "04"},
        {" if 1\n db 1\n else\n db 2\n endif\n if 0\n db 3\n else\n db 4\n endif", "01 04"},
        {" if 0\n if 1\n db 1\n endif\n else\n db 2\n endif", "02"},
        {"glob:\n.loc: db 1\n dw .loc, glob.loc", "01 00 00 00 00"},
        {" org 4000h\n bank 5\nx: db BANK(x), HIGH(PHYS(x)), LOW(PHYS(x) >> 16)", "05 A0 00"},
        {" include \"inc.asm\"\n db 2", "01 02"},
        {" incbin \"data.bin\"\n incbin \"data.bin\",1,1", "0A 0B 0C 0B"},
        {" db 1\n end\n db 2", "01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        AsmResult r = assemble_text(std::string(" ") + c.source, {{"inc.asm", " db 1\n"}, {"data.bin", "\x0A\x0B\x0C"}});
        EXPECT_EQ(joined(r.errors), "");
        EXPECT_EQ(hex_bytes(r.image), c.bytes);
    }
}

TEST_F(AsmTest, PlacementGivesTheImageItsPhysicalStartAndLabelsTheirAddresses) {
    AsmResult r = assemble_text(" org 1020h\nstart: nop\n org 4000h\n phys 8000h\npic: db 1\n org 0E000h\nvar: ds 1\n");
    ASSERT_TRUE(r.errors.empty()) << joined(r.errors);
    EXPECT_EQ(r.start, 0x1020u);
    ASSERT_EQ(r.image.size(), 0x8001u - 0x1020u);
    EXPECT_EQ(r.image.front(), 0xFF);            // NOP
    EXPECT_EQ(r.image[1], 0xFF);                 // the gap
    EXPECT_EQ(r.image.back(), 0x01);
    ASSERT_EQ(r.symbols.size(), 3u);
    EXPECT_EQ(r.symbols[1].name, "pic");
    EXPECT_EQ(r.symbols[1].value, 0x4000);
    EXPECT_EQ(r.symbols[1].physical, 0x8000);
    EXPECT_EQ(r.symbols[2].value, 0xE000);
}

TEST_F(AsmTest, AddressesSettleOverPassesAndShortDirectFormsFollowTheValue) {
    // A forward FFxxh address takes the short form once it is known; one that moves out
    // of FF00h-FFFFh takes the long form.
    AsmResult r = assemble_text(" mov r1,io\n mov r1,far\nio equ 0FF10h\nfar equ 1234h\n");
    ASSERT_TRUE(r.errors.empty()) << joined(r.errors);
    EXPECT_EQ(hex_bytes(r.image), "28 88 10 38 88 12 34");
    EXPECT_GE(r.passes, 2u);
}

// ---- Faulty sources: every error of the file, in one run, with its place ----

TEST_F(AsmTest, FaultySourcesGiveTheirErrorLinesAndNoImage) {
    const Case cases[] = {
        {"  foo r1", "main.asm:1:3: unknown mnemonic 'FOO'\n"},
        {"  mov r1,r2,r3", "main.asm:1:7: no form of MOV takes these operands\n"},
        {"  mov r0,#100h", "main.asm:1:10: byte value out of range\n"},
        {"  bset R20h,#8", "main.asm:1:13: bit number out of range\n"},
        {"  mov r1,10h(r0)", "main.asm:1:14: r0 cannot be an index register\n"},
        {"  mov r1,@r9", "main.asm:1:11: only r0-r7 can be pointers\n"},
        {"  movw rr3,#1", "main.asm:1:8: no register pair rr3 (rr0, rr2 .. rr14)\n"},
        {"  bclr 1234h,#1", "main.asm:1:8: register address out of range\n"},
        {"  cals 2000h", "main.asm:1:8: CALS target (1000h-1FFFh) out of range\n"},
        {"x: br x+200", "main.asm:1:7: branch target out of range (198 bytes)\n"},
        {"  jmp nowhere", "main.asm:1:7: undefined symbol 'nowhere'\n"},
        {"a: nop\na: nop", "main.asm:2:1: 'a' is defined twice (first at main.asm:1)\n"},
        {"LCC: nop", "main.asm:1:1: 'LCC' is a register name\n"},
        {"  db 300", "main.asm:1:6: value does not fit in a byte\n"},
        {"  db 12q", "main.asm:1:6: malformed number '12q'\n"},
        {"  db \"abc", "main.asm:1:6: string without its closing quote\n"},
        {"  db (1+2", "main.asm:1:10: ')' is missing\n"},
        {"  db 1/0", "main.asm:1:7: division by zero\n"},
        {"  include \"missing.asm\"", "main.asm:1:11: cannot read missing.asm\n"},
        {"  if 1\n  db 1", "main.asm:1:3: IF without ENDIF\n"},
        {"  endif", "main.asm:1:3: ENDIF without IF\n"},
        {"  org 10000h", "main.asm:1:7: ORG value out of range\n"},
        {"  include \"main.asm\"", "main.asm:1:11: INCLUDE nested too deeply\n"},
        {"  org 0\n  db 1\n  org 0\n  db 2", "main.asm:4:3: bytes at physical 000000h overlap bytes placed before at main.asm:2\n"},
        // Several faults: all of them, in order.
        {"  nop x\n  mov r0,#1\n  jmp y\n  bad", "main.asm:1:7: no form of NOP takes these operands\n"
                                               "main.asm:3:7: undefined symbol 'y'\n"
                                               "main.asm:4:3: unknown mnemonic 'BAD'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        AsmResult r = assemble_text(c.source);
        EXPECT_EQ(joined(r.errors), c.bytes);
        EXPECT_TRUE(r.image.empty());
    }
}

TEST_F(AsmTest, ASourceThatIncludesItselfSeveralTimesStopsWithinItsLimits) {
    // Each level multiplies the lines by four; the assembler stops at its limit of lines
    // per pass, long before the include depth would end it.
    AsmResult r = assemble_text(std::string(4, ' ') + "include \"main.asm\"\n include \"main.asm\"\n"
                                " include \"main.asm\"\n include \"main.asm\"\n nop\n");
    ASSERT_FALSE(r.errors.empty());
    EXPECT_LE(r.errors.size(), 2002u);
    EXPECT_NE(joined(r.errors).find("more than a million lines"), std::string::npos);
    EXPECT_TRUE(r.image.empty());
}

// ---- Outputs and the emulator's loaders ----

std::string write_temp(const std::string& name, const std::string& data) {
    std::ofstream(name, std::ios::binary) << data;
    return name;
}

TEST_F(AsmTest, TheSymbolFileLoadsWithTheSymbolLoaderAndKeysBankedLabelsPhysically) {
    AsmResult r = assemble_text(
        " org 1020h\nstart: nop\n org 4000h\n bank 9\npicture: db 1\n org 0080h\ncounter: ds 1\n"
        "a_very_long_label_name: ds 1\nloop1: ds 1\nk equ 5\n");
    ASSERT_TRUE(r.errors.empty()) << joined(r.errors);
    std::string text = asm_symbol_text(r);
    EXPECT_EQ(text.substr(0, 78), "1020:000            start 4000:009          picture 0080:000          counter ");
    use_symbols = true;
    ASSERT_TRUE(load_symbol_file(write_temp("t.sym", text).c_str()));
    char name[SYMBOL_NAME_SIZE];
    ASSERT_TRUE(find_symbol(0x1020, name));
    EXPECT_STREQ(name, "start");
    ASSERT_TRUE(find_symbol(9 * 0x2000, name));  // bank 9, by its physical address
    EXPECT_STREQ(name, "picture");
    ASSERT_TRUE(find_symbol(0x81, name));
    EXPECT_STREQ(name, "a_very_long_labe");  // cut to 16 characters
    ASSERT_TRUE(find_symbol(0x82, name));
    EXPECT_STREQ(name, "loop1");
    EXPECT_FALSE(find_symbol(5, name));  // an EQU is not a label
}

TEST_F(AsmTest, HexAndCommandFileLoadTheImageAtItsPhysicalAddress) {
    AsmResult r = assemble_text(" org 0\n phys 0FFF8h\n db 1,2,3,4,5,6,7,8,9,10,11,12\n phys 12345h\n db 77h\n");
    ASSERT_TRUE(r.errors.empty()) << joined(r.errors);
    ASSERT_TRUE(load_hex_file(write_temp("t.hex", asm_hex_text(r)).c_str(), 0));
    for (unsigned i = 0; i < 12; ++i) EXPECT_EQ(EXTERNAL_ROM[0xFFF8 + i], i + 1);
    EXPECT_EQ(EXTERNAL_ROM[0x12345], 0x77);
    EXPECT_EQ(EXTERNAL_ROM[0x12344], 0xFF);

    AsmResult code = assemble_text(" org 1020h\n phys 7020h\nstart: db 0AAh,0BBh\n");
    ASSERT_TRUE(code.errors.empty());
    std::string image(code.image.begin(), code.image.end());
    write_temp("p.bin", image);
    write_temp("p.sym", asm_symbol_text(code));
    std::string cmc = asm_cmc_text(code, "p.bin", false, "p.sym");
    EXPECT_NE(cmc.find("rd p.bin,7020\n"), std::string::npos);
    use_symbols = true;
    ASSERT_TRUE(run_script_file(write_temp("p.cmc", cmc).c_str()));
    EXPECT_EQ(EXTERNAL_ROM[0x7020], 0xAA);
    EXPECT_EQ(EXTERNAL_ROM[0x7021], 0xBB);
    char name[SYMBOL_NAME_SIZE];
    ASSERT_TRUE(find_symbol(0x7020, name));
    EXPECT_STREQ(name, "start");
}

// A name the command file can carry loads through the command-file reader; every other is
// refused with its reason, and a refused one indeed would not load as asked.
TEST_F(AsmTest, CommandFilesNameOnlyFilesTheirReaderLoads) {
    EXPECT_EQ(CMC_LINE_LIMIT, SCRIPT_LINE_LIMIT);
    AsmResult code = assemble_text(" org 1020h\n phys 123456h\nstart: db 0AAh,0BBh\n");  // a 6-digit address
    ASSERT_TRUE(code.errors.empty());
    const std::string image(code.image.begin(), code.image.end());
    // "rd " NAME ".bin" "," and 6 digits: a folder and a file, each within the file system's 255.
    const std::string folder(140, 'd');
    std::filesystem::create_directory(folder);
    const std::string longest = folder + "/" + std::string(CMC_LINE_LIMIT - 3 - 7 - 4 - 141, 'n');
    const struct {
        std::string name;
        CmcLoad load;
        bool carried;
    } cases[] = {
        {"prog.bin", CmcLoad::BINARY, true},
        {"pr\xc3\xbc" "f,1.bin", CmcLoad::BINARY, true},  // the address follows the last comma
        {longest + ".bin", CmcLoad::BINARY, true},
        {longest + "x.bin", CmcLoad::BINARY, false},  // the line would be cut
        {"prog \xc3\xbc.bin", CmcLoad::BINARY, false},
        {"prog\t.bin", CmcLoad::BINARY, false},
        {";prog.bin", CmcLoad::BINARY, false},
        {"prog.HEX", CmcLoad::BINARY, false},  // loaded as Intel HEX
        {"prog.zxs", CmcLoad::BINARY, false},
        {"prog.hex", CmcLoad::HEX, true},
        {"prog.bin", CmcLoad::HEX, false},
        {"prog.sym", CmcLoad::SYMBOLS, true},
        {"a,b.sym", CmcLoad::SYMBOLS, false},
        {"", CmcLoad::BINARY, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string problem = asm_cmc_name_problem(c.name, c.load);
        EXPECT_EQ(problem.empty(), c.carried) << problem;
        if (c.load != CmcLoad::BINARY || c.name.empty() || c.name.find_first_of("\t") != std::string::npos) continue;
        // The binary cases through the reader: the image lands at its address exactly when carried.
        std::memset(EXTERNAL_ROM + 0x123456, 0, 2);
        write_temp(c.name, image);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        run_script_file(write_temp("p.cmc", asm_cmc_text(code, c.name, false, "")).c_str());
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(EXTERNAL_ROM[0x123456] == 0xAA && EXTERNAL_ROM[0x123457] == 0xBB, c.carried);
    }
}

TEST_F(AsmTest, TheListingShowsAddressesBytesAndSource) {
    AsmResult r = assemble_text(" org 1020h\n phys 3020h\nstart: mov r1,#5 ; go\n");
    ASSERT_TRUE(r.errors.empty());
    EXPECT_NE(r.listing.find("1020 003020  C1 05         start: mov r1,#5 ; go\n"), std::string::npos) << r.listing;
}

}  // namespace

namespace {

// ---- Macros and repetitions ----

TEST_F(AsmTest, MacrosAndRepetitionsGiveTheirBytes) {
    const Case cases[] = {
        {"two MACRO a, b\n mov r1,#a\n mov r2,#b\n ENDM\n two 1, 2\n two 3,4", "C1 01 C2 02 C1 03 C2 04"},
        {"inc2 MACRO reg\n inc reg\n inc reg\n ENDM\n inc2 r3", "08 03 08 03"},  // a register argument
        {"text MACRO s\n db s, 0\n ENDM\n text \"Hi\"", "48 69 00"},
        {"one MACRO x\n db x\n ENDM\n one (1+2)*3\n one HIGH(1234h)", "09 12"},
        {"none MACRO\n nop\n ENDM\n none\n NONE\n None", "FF FF FF"},  // the name in any case
        // Labels beginning with "." belong to each expansion; those around keep theirs.
        {" org 100h\nwait MACRO\n.l: dbnz r1,.l\n ENDM\n wait\n wait", "71 FE 71 FE"},
        {"top:\nm MACRO\n.l: nop\n ENDM\n m\n.l: nop\n dw .l, top.l", "FF FF 00 01 00 01"},
        {"m MACRO\n nop\n ENDM\n org 10h\nhere: m\n db here", "FF 10"},  // a label on the use
        {"a MACRO\n nop\n ENDM\nb MACRO\n a\n a\n ENDM\n b", "FF FF"},   // a macro in a macro
        {"m MACRO x\n if x\n db 1\n else\n db 2\n endif\n ENDM\n m 1\n m 0", "01 02"},
        {" if 0\nm MACRO\n db 1\n ENDM\n endif\n db 2\nm MACRO\n db 3\n ENDM\n m", "02 03"},
        {"lbl MACRO name\nname: db 5\n ENDM\n lbl five\n db five", "05 00"},  // a parameter as a label
        {" rept 3\n db 7\n endr", "07 07 07"},
        {" rept 0\n db 7\n endr\n db 1", "01"},
        {" rept 2\n rept 2\n db $ & 0FFh\n endr\n endr", "00 01 02 03"},
        {" rept 2\n.l: br .l\n endr", "D8 FE D8 FE"},
        {" rept n\n db 1\n endr\nn equ 2", "01 01"},  // a count defined later
        {"m MACRO n\n rept n\n db n\n endr\n ENDM\n m 2", "02 02"},
        // The definition in force changes once a later value is known: the use follows it.
        {" if later\nm MACRO\n db 1\n ENDM\n else\nm MACRO\n db 2\n ENDM\n endif\n m\nlater equ 1", "01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        AsmResult r = assemble_text(std::string(" ") + c.source);
        EXPECT_EQ(joined(r.errors), "");
        EXPECT_EQ(hex_bytes(r.image), c.bytes);
    }
}

TEST_F(AsmTest, FaultsInMacrosNameTheUseAndTheLineInTheMacro) {
    const Case cases[] = {
        {" beep 1", "main.asm:1:3: unknown mnemonic 'BEEP'\n"},
        {"m MACRO a\n mov r1,#a\n ENDM\n m 300", "main.asm:4:2: in m: main.asm:2:9: byte value out of range\n"},
        {"m MACRO a\n mov r1,#a\n ENDM\n m 300\n m 400",
         "main.asm:4:2: in m: main.asm:2:9: byte value out of range\n"
         "main.asm:5:2: in m: main.asm:2:9: byte value out of range\n"},
        {"in MACRO\n db 300\n ENDM\nout MACRO\n in\n ENDM\n out",
         "main.asm:7:2: in out: main.asm:5:2: in in: main.asm:2:5: value does not fit in a byte\n"},
        {"m MACRO a, b\n ENDM\n m 1", "main.asm:3:2: m takes 2 arguments, not 1\n"},
        {"m MACRO\n nop", "main.asm:1:4: MACRO without ENDM\n"},
        {" endm", "main.asm:1:3: ENDM without MACRO\n"},
        {" endr", "main.asm:1:3: ENDR without REPT\n"},
        {" rept 1\n nop", "main.asm:1:3: REPT without ENDR\n"},
        {" rept 70000\n endr", "main.asm:1:8: REPT takes 0 to 65536\n"},
        {" rept\n endr", "main.asm:1:3: REPT takes 1 value\n"},
        {"m MACRO\n ENDM\nm MACRO\n ENDM", "main.asm:3:1: macro 'm' is defined twice\n"},
        {"nop MACRO\n ENDM", "main.asm:1:2: 'nop' is a mnemonic, directive, register or number\n"},
        {"m MACRO r1\n ENDM", "main.asm:1:10: 'r1' is a mnemonic, directive, register or number\n"},
        {"m MACRO a, a\n ENDM", "main.asm:1:13: parameter 'a' twice\n"},
        {"m MACRO 1\n ENDM", "main.asm:1:10: a macro parameter is a name\n"},
        {" MACRO\n ENDM", "main.asm:1:3: MACRO needs a name before it: name MACRO p1, p2\n"},
        // The same fault in every repetition is one error.
        {" rept 3\n db 300\n endr", "main.asm:2:5: value does not fit in a byte\n"},
        {"m MACRO\n.x: nop\n.x: nop\n ENDM\n m",
         "main.asm:5:2: in m: main.asm:3:1: 'm#1.x' is defined twice (first at main.asm:2 (in m at main.asm:5))\n"},
        {"m MACRO\n m\n ENDM\n m",
         "main.asm:4:2: in m: main.asm:2:2: in m: main.asm:2:2: in m: main.asm:2:2: in m: main.asm:2:2: in m: "
         "main.asm:2:2: in m: main.asm:2:2: in m: main.asm:2:2: in m: "
         "main.asm:2:2: macros nested too deeply (8 levels: a macro that uses itself?)\n"},
        {"a MACRO\nb MACRO\n ENDM\n a",
         "main.asm:4:2: in a: main.asm:2:3: a macro cannot be defined inside a macro or REPT body\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        AsmResult r = assemble_text(std::string(" ") + c.source);
        EXPECT_EQ(joined(r.errors), c.bytes);
        EXPECT_TRUE(r.image.empty());
    }
}

TEST_F(AsmTest, AMacroThatUsesItselfTwiceStopsWithinItsLimits) {
    // Each level makes four times the expansions; the assembler stops at its limit of lines
    // made by expansions, long before 8 levels of 4^8 uses.
    AsmResult r = assemble_text("m MACRO\n nop\n m\n m\n m\n m\n ENDM\n m\n");
    ASSERT_FALSE(r.errors.empty());
    EXPECT_LE(r.errors.size(), 2002u);
    EXPECT_NE(joined(r.errors).find("more than 65536 lines from macros and REPTs"), std::string::npos);
    EXPECT_TRUE(r.image.empty());
    r = assemble_text(" rept 65536\n rept 65536\n endr\n endr\n");  // empty bodies count too
    EXPECT_NE(joined(r.errors).find("more than 65536 lines from macros and REPTs"), std::string::npos);
    r = assemble_text(" rept 65536\n nop\n endr\n");
    EXPECT_EQ(joined(r.errors), "");
    EXPECT_EQ(r.image.size(), 65536u) << "the longest REPT of one line is within the limit";
}

// ---- Warnings: printed, and the outputs written all the same ----

TEST_F(AsmTest, WarningsNameBytesAResetDoesNotShowAndLabelsTheSymbolFileMakesOne) {
    const Case cases[] = {
        {" org 1000h\n nop\n org 1FFFh\n db 1", ""},
        {" org 2000h\n nop",
         "main.asm:2:2: warning: bytes at 2000h go to physical 002000h, but after a reset 2000h shows physical "
         "000000h (every MMU register is 0): place them at 1000h-1FFFh, or choose their bank (BANK 1) and set MMU1 "
         "to 1 before using them\n"},
        {" org 1FFEh\n db 1\n db 2,3\n db 4",
         "main.asm:3:2: warning: bytes at 2000h go to physical 002000h, but after a reset 2000h shows physical "
         "000000h (every MMU register is 0): place them at 1000h-1FFFh, or choose their bank (BANK 1) and set MMU1 "
         "to 1 before using them\n"},
        {" org 4000h\n db 1\n org 8000h\n db 2",
         "main.asm:2:2: warning: bytes at 4000h go to physical 004000h, but after a reset 4000h shows physical "
         "000000h (every MMU register is 0): place them at 1000h-1FFFh, or choose their bank (BANK 2) and set MMU2 "
         "to 2 before using them\n"
         "main.asm:4:2: warning: bytes at 8000h go to physical 008000h, but after a reset 8000h shows physical "
         "000000h (every MMU register is 0): place them at 1000h-1FFFh, or choose their bank (BANK 4) and set MMU4 "
         "to 4 before using them\n"},
        {" org 2000h\n bank 1\n nop\n org 4000h\n phys 8000h\n nop", ""},
        {" org 80h\n ds 4\n org 0E000h\n ds 2\n org 1020h\n nop", ""},  // RAM reserved, nothing placed
        {" org 80h\n db 1",
         "main.asm:2:2: warning: bytes at 0080h: that is internal RAM, which the program image does not fill (they "
         "go to ROM at physical 000080h); reserve RAM with DS and write it from the program\n"},
        {" org 0E000h\n ds 2,0",
         "main.asm:2:2: warning: bytes at E000h: that is external RAM, which the program image does not fill (they "
         "go to ROM at physical 00E000h); reserve RAM with DS and write it from the program\n"},
        {" org 0A000h\n db 1",
         "main.asm:2:2: warning: bytes at A000h: A000h-DFFFh shows no memory (they go to physical 00A000h)\n"},
        {" org 1020h\nabcdefghijklmnopq: nop\nabcdefghijklmnopr: nop",
         "main.asm:3:1: warning: label 'abcdefghijklmnopr' is cut to 'abcdefghijklmnop' in the symbol file, the "
         "name of 'abcdefghijklmnopq' (main.asm:2) too\n"},
        {" org 1020h\nabcdefghijklmnopq: nop\nabcdefghijklmnop: nop",
         "main.asm:2:1: warning: label 'abcdefghijklmnopq' is cut to 'abcdefghijklmnop' in the symbol file, the "
         "name of 'abcdefghijklmnop' (main.asm:3) too\n"},
        {" org 1020h\nabcdefghijklmnopq: nop\nabcdefghijklmnoX: nop\nlong_equ_name_number_1 equ 1\n"
         "long_equ_name_number_2 equ 2", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        AsmResult r = assemble_text(c.source);
        EXPECT_EQ(joined(r.errors), "");
        EXPECT_EQ(joined(r.warnings), c.bytes);
        EXPECT_FALSE(r.image.empty());
    }
}

TEST_F(AsmTest, AnOverlapNamesBothLines) {
    const Case cases[] = {
        {" org 0\n db 1\n db 2\n db 3\n org 1\n db 4\n db 5",
         "main.asm:6:2: bytes at physical 000001h overlap bytes placed before at main.asm:3\n"
         "main.asm:7:2: bytes at physical 000002h overlap bytes placed before at main.asm:4\n"},
        {" org 10h\n db 1,2\n org 0Fh\n db 3,4", "main.asm:4:2: bytes at physical 000010h overlap bytes placed before at main.asm:2\n"},
        {" org 5\n db 1\n org 0\n ds 8,0", "main.asm:4:2: bytes at physical 000005h overlap bytes placed before at main.asm:2\n"},
        {"m MACRO\n db 1\n ENDM\n org 0\n m\n org 0\n m",
         "main.asm:7:2: in m: main.asm:2:2: bytes at physical 000000h overlap bytes placed before at main.asm:2 "
         "(in m at main.asm:5)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(joined(assemble_text(c.source).errors), c.bytes);
    }
}

// The listing: the line number of every line ("+" for the lines of an expansion, a
// "====" line where the file changes), EQU values, and the symbols at its end.
TEST_F(AsmTest, TheListingNumbersItsLinesShowsEquValuesAndEndsWithTheSymbols) {
    AsmResult r = assemble_text("count EQU 2\nput MACRO v\n db v\n ENDM\n org 1020h\n phys 3020h\nstart: put count\n"
                                " include \"inc.asm\"\n rept 2\n nop\n endr\n",
                                {{"inc.asm", "more: dw 1234h,5678h,9ABCh\n"}});
    ASSERT_EQ(joined(r.errors), "");
    EXPECT_EQ(r.listing,
              "==== main.asm\n"
              "    1               = 0002        count EQU 2\n"
              "    2                             put MACRO v\n"
              "    3                              db v\n"
              "    4                              ENDM\n"
              "    5  1020 001020                 org 1020h\n"
              "    6  1020 003020                 phys 3020h\n"
              "    7  1020 003020                start: put count\n"
              "    3+ 1020 003020  02             db v\n"
              "    8  1021 003021                 include \"inc.asm\"\n"
              "==== inc.asm\n"
              "    1  1021 003021  12 34 56 78   more: dw 1234h,5678h,9ABCh\n"
              "                    9A BC \n"
              "==== main.asm\n"
              "    9  1027 003027                 rept 2\n"
              "   10+ 1027 003027  FF             nop\n"
              "   10+ 1028 003028  FF             nop\n"
              "   11  1029 003029                 endr\n"
              "\n"
              "Symbols           logical  physical\n"
              "count             = 0002\n"
              "more              1021     003021\n"
              "start             1020     003020\n");
}

}  // namespace
