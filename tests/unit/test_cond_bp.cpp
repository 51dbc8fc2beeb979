// The conditional breakpoint dialog's validation table and what its openers hand it.
#include <gtest/gtest.h>

#include "core/host.h"
#include "core/registers.h"
#include "debugger/breakpoints.h"
#include "debugger/cond_bp.h"
#include "debugger/format.h"
#include "machine_fixture.h"

namespace {

using CondBpTest = MachineTest;

TEST_F(CondBpTest, EachKindHasItsRangeAndTypes) {
    // PS0 gives the start of the working register bank, so register 5 must come out as memory
    // address 40h + 5 = 45h.
    reg_file[PS0] = 0x40;
    // The hex field chooses the base in which both boxes are read. The bp field counts only in
    // rows marked valid.
    struct Case {
        CondBpKind kind;
        bool write, any;
        const char* address;
        const char* value;
        bool hex;
        bool valid;
        Breakpoint bp;
    };
    // Most kinds appear with their highest accepted address and the first refused one, such as
    // 3FFF and 4000 for VRAM. In each kind the write type is the read type plus one.
    const Case cases[] = {
        {COND_MEMORY, false, true, "FFFF", "", true, true, {0xFFFF, 0x02, 0xFFFF}},
        {COND_MEMORY, true, false, "2000", "41", true, true, {0x2000, 0x03, 0x41}},
        {COND_MEMORY, true, true, "10000", "", true, false, {}},
        {COND_PHYS_MEM, false, true, "1FFFFF", "", true, true, {0x1FFFFF, 0x0A, 0xFFFF}},
        {COND_PHYS_MEM, true, false, "14000", "0", true, true, {0x14000, 0x0B, 0x00}},
        {COND_PHYS_MEM, false, true, "200000", "", true, false, {}},
        {COND_VRAM, false, true, "3FFF", "", true, true, {0x3FFF, 0x04, 0xFFFF}},
        {COND_VRAM, true, true, "4000", "", true, false, {}},
        {COND_REGISTER, true, false, "2B", "FF", true, true, {0x2B, 0x07, 0xFF}},
        {COND_REGISTER, false, true, "7F", "", true, true, {0x7F, 0x06, 0xFFFF}},
        {COND_REGISTER, false, true, "80", "", true, false, {}},
        // A working register becomes its byte in the bank at PS0.
        {COND_REGISTER, true, true, "5", "", true, true, {0x45, 0x03, 0xFFFF}},
        {COND_REGISTER, false, false, "0", "7", true, true, {0x40, 0x02, 0x07}},
        {COND_BRAM, false, true, "1FFFF", "", true, true, {0x1FFFF, 0x08, 0xFFFF}},
        {COND_BRAM, true, true, "20000", "", true, false, {}},
        {COND_BRAM, true, false, "131071", "255", false, true, {0x1FFFF, 0x09, 0xFF}},
        // Values: 0-255 only when Number is chosen; Any ignores the box.
        {COND_MEMORY, true, false, "100", "100", true, false, {}},
        {COND_MEMORY, true, false, "100", "256", false, false, {}},
        {COND_MEMORY, true, true, "100", "256", false, true, {100, 0x03, 0xFFFF}},
        {COND_MEMORY, true, false, "100", "", true, true, {0x100, 0x03, 0x00}},  // empty is 0
        {COND_MEMORY, true, false, "", "zz", true, true, {0, 0x03, 0x00}},       // no digits is 0
        {COND_MEMORY, false, true, "123456789012", "", false, false, {}},        // beyond 32 bits
        {COND_MEMORY, false, true, "-1", "", true, false, {}},
        {COND_MEMORY, false, true, "FFFF", "", false, true, {0, 0x02, 0xFFFF}},  // no decimal digits: 0
    };
    for (const Case& c : cases) {
        // Set before the build because the same text changes meaning with it: "100" is 256 in
        // hexadecimal, too large for a value, while "256" in decimal fails for the same reason.
        hex_display = c.hex;
        // A fresh structure for each row keeps a field that was not filled in from passing with
        // the previous row's contents.
        Breakpoint bp{};
        const bool valid = build_cond_breakpoint({c.kind, c.write, c.any, c.address, c.value}, &bp);
        EXPECT_EQ(valid, c.valid) << "kind " << c.kind << " address " << c.address << " value " << c.value;
        // After a refusal the contents of bp are not examined, so nothing may rely on them.
        if (!valid) continue;
        EXPECT_EQ(bp.address, c.bp.address) << c.address;
        EXPECT_EQ(bp.type, c.bp.type) << c.address;
        EXPECT_EQ(bp.value, c.bp.value) << c.address;
    }
}

TEST_F(CondBpTest, OkAddsWithTheWindowOrReportsMeaninglessInput) {
    // Read in hexadecimal, "100" is 256, one above the largest byte, so the request is refused and
    // the table stays empty.
    EXPECT_FALSE(cond_bp_ok({COND_MEMORY, true, false, "2000", "100"}));
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].text, "Meaningless invalid input error!");
    EXPECT_EQ(fake.boxes[0].caption, "Error");
    EXPECT_EQ(fake.boxes[0].style, BOX_OK | BOX_EXCLAMATION);
    EXPECT_EQ(breakpoint_count, 0);

    EXPECT_TRUE(cond_bp_ok({COND_MEMORY, true, false, "2000", "41"}));
    EXPECT_EQ(fake.boxes.size(), 1u);
    ASSERT_EQ(breakpoint_count, 1);
    EXPECT_EQ(breakpoints[0].address, 0x2000u);
    EXPECT_EQ(breakpoints[0].type, BP_WRITE_MEM);
    EXPECT_EQ(breakpoints[0].value, 0x41);
    // One opening after two requests shows that the refused one did not open the window.
    EXPECT_EQ(fake.count("open_breakpoint_window"), 1);
}

// The flag is not cleared between writes, so the matching one has to come last: first the right
// address with a wrong value, then the right value one address further on, then both right.
TEST_F(CondBpTest, TheBreakpointFiresOnlyOnItsValue) {
    ASSERT_TRUE(cond_bp_ok({COND_MEMORY, true, false, "E000", "42"}));
    cpu_write(0xE000, 0x41);
    EXPECT_FALSE(break_flag);
    cpu_write(0xE001, 0x42);
    EXPECT_FALSE(break_flag);
    cpu_write(0xE000, 0x42);
    EXPECT_TRUE(break_flag);
}

TEST_F(CondBpTest, RegisterWindowRequestsTheRegisterKind) {
    // Only the box of the requested kind is filled; the others stay empty strings.
    CondBpRequest r = register_bp_request(0x2B);
    EXPECT_EQ(r.kind, COND_REGISTER);
    EXPECT_STREQ(r.boxes[COND_REGISTER], "2B");
    EXPECT_STREQ(r.boxes[COND_MEMORY], "");
    hex_display = false;
    r = register_bp_request(0x2B);
    // The box text follows the display base in force when the request is made: 2Bh is 43, padded
    // to three digits.
    EXPECT_STREQ(r.boxes[COND_REGISTER], "043");
    EXPECT_TRUE(cond_bp_write == false && cond_bp_any == true) << "a first dialog offers Read and Any";
}

}  // namespace
