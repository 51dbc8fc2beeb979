// The register window's lines, the flags text and its edits, on a reset machine.
#include <gtest/gtest.h>

#include <string>

#include "core/machine.h"
#include "core/registers.h"
#include "debugger/breakpoints.h"
#include "debugger/format.h"
#include "debugger/register_view.h"
#include "machine_fixture.h"
#include "sound/sound.h"

namespace {

using RegisterViewTest = MachineTest;

// Returns register r's text in the format hex_display selects, copied into a string because the
// buffer dies with the call. It counts as a real read of the register, so two calls on UARTS can
// give different values.
std::string line(uint8_t r) {
    char out[64];
    register_line_text(out, sizeof out, r);
    return out;
}

TEST_F(RegisterViewTest, LinesShowNameOrNumberAndValueInEitherFormat) {
    reg_file[PS0] = 0x20;
    // R5 lives at PS0 + 5 = 20h + 5 = 25h of internal RAM, so its value is planted there and not
    // in reg_file[5].
    INTERNAL_RAM[0x25] = 0x0A;
    reg_file[MMU3] = 0x3C;
    reg_file[0x18] = 0x7E;  // unnamed
    reg_file[SG1W0 + 15] = 0xFF;
    struct Case {
        uint8_t r;
        bool hex;
        const char* text;
    };
    const Case cases[] = {
        {0x05, true, "   R05 : 0Ah"},   // working register from the bank at PS0
        {MMU3, true, "  MMU3 : 3Ch"},
        {0x18, true, "R18h : 7Eh"},     // no name: "R" and the number
        {0x7F, true, "SG1W15 : FFh"},   // six characters fill the field
        {PS0, true, "   PS0 : 20h"},
        {0x05, false, "   R05 : 010"},
        {0x18, false, "R024 : 126"},
        {MMU3, false, "  MMU3 : 060"},
    };
    for (const Case& c : cases) {
        hex_display = c.hex;
        EXPECT_EQ(line(c.r), c.text) << "register " << int(c.r) << (c.hex ? " hex" : " decimal");
    }
}

TEST_F(RegisterViewTest, ReadingALineHasTheReadSideEffects) {
    // 1Dh has bits 0, 2, 3 and 4 set. The line shows the value from before the read, which leaves
    // only bit 0 for the UARTR read below to clear.
    reg_file[UARTS] = 0x1D;
    EXPECT_EQ(line(UARTS), " UARTS : 1Dh");
    EXPECT_EQ(reg_file[UARTS], 0x01) << "bits 2-4 cleared by the read";
    reg_file[UARTR] = 0x41;
    EXPECT_EQ(line(UARTR), " UARTR : 41h");
    EXPECT_EQ(reg_file[UARTS], 0x00) << "reading UARTR takes the received byte";
    EXPECT_EQ(line(0x2D), " UARTS : 00h");
}

TEST_F(RegisterViewTest, FlagsTextHasALetterPerBitAndSys) {
    struct Case {
        uint8_t ps1, sys;
        bool hex;
        const char* text;
    };
    // Letters run from bit 7 down to bit 0, in upper case where the bit is set: 41h has bits 6 and
    // 0, giving Z and I, and 82h has bits 7 and 1, giving C and B. Only the SYS number follows
    // hex_display, so 40h turns into 064.
    const Case cases[] = {
        {0x41, 0x00, true, "PS1:cZsvdhbI\r\nSYS:00h"},
        {0xFF, 0x40, true, "PS1:CZSVDHBI\r\nSYS:40h"},
        {0x00, 0xC8, true, "PS1:czsvdhbi\r\nSYS:C8h"},
        {0x82, 0x40, false, "PS1:CzsvdhBi\r\nSYS:064"},
    };
    for (const Case& c : cases) {
        reg_file[PS1] = c.ps1;
        reg_file[SYS] = c.sys;
        hex_display = c.hex;
        char out[64];
        register_flags_text(out, sizeof out);
        EXPECT_STREQ(out, c.text);
    }
}

TEST_F(RegisterViewTest, EditWritesTheTypedNumberOrTheRememberedValue) {
    reg_file[PS0] = 0x28;
    char text[12];
    INTERNAL_RAM[0x2D] = 0x3B;
    register_value_text(text, 5);
    EXPECT_STREQ(text, "3B") << "no trailing h in the box";
    EXPECT_EQ(register_quiet_value(5), 0x3B);

    // The third argument is the value to put back when the text is empty; a non-empty text ignores
    // it, as the "xyz" case shows by writing 0 and not 3Bh.
    register_edit(5, "7f", 0x3B);
    EXPECT_EQ(INTERNAL_RAM[0x2D], 0x7F) << "R5 of the bank at 28h";
    register_edit(5, "", 0x3B);
    EXPECT_EQ(INTERNAL_RAM[0x2D], 0x3B) << "an empty box restores the value it had";
    register_edit(5, "1ff", 0);
    EXPECT_EQ(INTERNAL_RAM[0x2D], 0xFF) << "the low byte of a larger number";
    register_edit(5, "xyz", 0x3B);
    EXPECT_EQ(INTERNAL_RAM[0x2D], 0x00) << "text without digits is 0";
    hex_display = false;
    // The same digits read as hex would be 512, whose low byte is 00h, so 200 in RAM proves that
    // the edit follows hex_display.
    register_edit(5, "200", 0);
    EXPECT_EQ(INTERNAL_RAM[0x2D], 200);
    register_value_text(text, 5);
    EXPECT_STREQ(text, "200");

    register_edit(MMU2, "0a", 0);
    EXPECT_EQ(reg_file[MMU2], 0) << "decimal display reads 0a as 0";
    hex_display = true;
    register_edit(MMU2, "0a", 0);
    // 0Ah times the 2000h bytes of a page is an offset of 14000h into the ROM. A plain store into
    // reg_file would leave read_pages[4] as it was.
    EXPECT_EQ(read_pages[4], EXTERNAL_ROM + 0x0A * 0x2000) << "write_reg's MMU side effect";
}

TEST_F(RegisterViewTest, IncAndDecWrapAndGoThroughTheirPaths) {
    reg_file[PS0] = 0xF8;
    INTERNAL_RAM[0xFF] = 0xFF;  // R7 of bank F8h
    register_step(7, +1);
    EXPECT_EQ(INTERNAL_RAM[0xFF], 0x00);
    register_step(7, -1);
    EXPECT_EQ(INTERNAL_RAM[0xFF], 0xFF);
    INTERNAL_RAM[0x07] = 0x11;
    register_step(15, +1);  // (F8h + 15) wraps to 07h, the byte read_reg(15) reads
    EXPECT_EQ(INTERNAL_RAM[0x07], 0x12);
    EXPECT_EQ(read_reg(15), 0x12);

    reg_file[IE0] = 0x00;
    register_step(IE0, -1);
    EXPECT_EQ(reg_file[IE0], 0xFF);

    // The length is taken before the step, so the new entry is found at index queued whatever the
    // queue already holds. The 41h goes straight into reg_file and adds no entry of its own.
    const uint32_t queued = sound_queue_length();
    reg_file[SGC] = 0x41;
    register_step(SGC, +1);
    ASSERT_EQ(sound_queue_length(), queued + 1) << "Inc on SGC reaches the sound generator";
    EXPECT_EQ(sound_queue_entry(queued).index, 0);
    EXPECT_EQ(sound_queue_entry(queued).value, 0x42);
}

TEST_F(RegisterViewTest, IncOfAWorkingRegisterFiresMemoryBreakpoints) {
    reg_file[PS0] = 0x20;
    INTERNAL_RAM[0x23] = 0x10;
    add_breakpoint(0x23, BP_WRITE_MEM, 0x11, false);
    // The steps write 0Fh, 10h and 11h in turn, so only the last of them matches the write
    // breakpoint.
    register_step(3, -1);
    EXPECT_FALSE(break_flag) << "0Fh is not the breakpoint's value";
    register_step(3, +1);
    register_step(3, +1);
    EXPECT_TRUE(break_flag);
    break_flag = false;
    add_breakpoint(0x23, BP_READ_MEM, BP_ANY_VALUE, false);
    // This step reads 11h and writes 12h. The write breakpoint wants 11h, so only the read
    // breakpoint can set the flag here.
    register_step(3, +1);
    EXPECT_TRUE(break_flag) << "the read of the old value is tested too";
}

}  // namespace
