// The disassembly window's rows (the backward search for the rows above the centre)
// and the "Disasm To File" listing.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/machine.h"
#include "debugger/breakpoints.h"
#include "debugger/listing.h"
#include "machine_fixture.h"
#include "temp_dir.h"

namespace {

// Writes through the 4 KB page pointers directly, so the byte lands in whatever memory is mapped
// for reading at that address.
void poke(uint16_t a, uint8_t v) { read_pages[a >> 12][a & 0x0FFF] = v; }
// The end address is exclusive.
void fill(uint16_t from, uint16_t to, uint8_t v) {
    for (uint32_t a = from; a < to; ++a) poke(static_cast<uint16_t>(a), v);
}

class ListingTest : public MachineTest {};

TEST_F(ListingTest, RowCountAndCentreFollowTheRoomInTheList) {
    struct Case {
        int fit, count, centre;
    };
    // The row count is the room available, held between 4 and 40, and the centre is half of it:
    // room for 2 still gives 4 rows, room for 60 gives 40.
    for (const Case& c : {Case{2, 4, 2}, Case{4, 4, 2}, Case{10, 10, 5}, Case{40, 40, 20}, Case{60, 40, 20}}) {
        DisasmRows rows;
        layout_disasm_rows(0x0300, c.fit, rows);
        EXPECT_EQ(rows.count, c.count) << c.fit;
        EXPECT_EQ(rows.centre, c.centre) << c.fit;
    }
}

TEST_F(ListingTest, RowsAroundTheAddressFollowTheInstructionLengths) {
    fill(0x0200, 0x0400, 0xFF);                   // NOPs
    poke(0x0300, 0x49);                           // CALL 1234h, 3 bytes
    DisasmRows rows;
    layout_disasm_rows(0x0300, 10, rows);
    // Five one-byte NOPs lead up to the centre in row 5; the CALL there takes three bytes, so row
    // 6 is 0303h.
    const uint16_t expected[10] = {0x02FB, 0x02FC, 0x02FD, 0x02FE, 0x02FF, 0x0300, 0x0303, 0x0304, 0x0305, 0x0306};
    for (int r = 0; r < 10; ++r) {
        EXPECT_EQ(rows.rows[r].kind, DisasmRow::INSTRUCTION) << r;
        EXPECT_EQ(rows.rows[r].address, expected[r]) << r;
    }
}

TEST_F(ListingTest, ARunThatMeetsTheAddressLateLeavesUnknownRows) {
    fill(0x0200, 0x0400, 0xFF);
    poke(0x02FE, 0x5E);  // a 4-byte MOVM over the address: only a run from 02FFh meets 0300h
    DisasmRows rows;
    layout_disasm_rows(0x0300, 10, rows);
    // Only one instruction is known to lead up to the centre. It takes the row just above it, and
    // the four rows higher up have no address to show.
    for (int r = 0; r < 4; ++r) EXPECT_EQ(rows.rows[r].kind, DisasmRow::UNKNOWN) << r;
    EXPECT_EQ(rows.rows[4].kind, DisasmRow::INSTRUCTION);
    EXPECT_EQ(rows.rows[4].address, 0x02FF);
}

TEST_F(ListingTest, NoRunMeetsTheAddress) {
    fill(0x0200, 0x0400, 0xFF);
    poke(0x02FF, 0x5E);  // every run ends in the MOVM that covers 0300h
    DisasmRows rows;
    layout_disasm_rows(0x0300, 10, rows);
    // CANT differs from UNKNOWN: here not a single start lands on the centre, so all five rows
    // above it are marked. The centre row and those below are still decoded forward from 0300h.
    for (int r = 0; r < 5; ++r) EXPECT_EQ(rows.rows[r].kind, DisasmRow::CANT) << r;
    EXPECT_EQ(rows.rows[5].address, 0x0300);
    EXPECT_EQ(rows.rows[6].address, 0x0301);
}

TEST_F(ListingTest, TheBackwardSearchWrapsThroughTheTopOfMemory) {
    // Zeros everywhere (CLR R00h, 2 bytes); from 0010h the search starts at FFC0h.
    DisasmRows rows;
    layout_disasm_rows(0x0010, 10, rows);
    // FFC0h is 50h bytes before 0010h, so 40 two-byte steps pass from FFFEh to 0000h and land
    // exactly on the address.
    const uint16_t expected[5] = {0x0006, 0x0008, 0x000A, 0x000C, 0x000E};
    for (int r = 0; r < 5; ++r) EXPECT_EQ(rows.rows[r].address, expected[r]) << r;
}

TEST_F(ListingTest, TheLayoutFiresNoBreakpoint) {
    // The backward search decodes across 0000h, so a layout that read memory through the
    // breakpoint checks would set break_flag.
    add_breakpoint(0x0000, BP_READ_MEM, BP_ANY_VALUE, false);
    DisasmRows rows;
    layout_disasm_rows(0x0010, 10, rows);
    EXPECT_FALSE(break_flag);
    EXPECT_EQ(breakpoint_count, 1);
}

TEST_F(ListingTest, DisasmToFile) {
    const std::string path = ::testing::TempDir() + "zentrix_listing_test.txt";
    // A file left by an earlier run would make the check that nothing is created fail.
    std::remove(path.c_str());
    fill(0x0300, 0x0310, 0xFF);
    poke(0x0301, 0x49);
    EXPECT_TRUE(write_disassembly(path.c_str(), 0, 0));
    EXPECT_FALSE(std::ifstream(path).good()) << "nothing is created for an empty range";

    // The end address is exclusive: the NOP at 0304h is the last row, and the one at 0305h is left
    // out. The CALL operand is FFFFh because the fill supplies its two bytes.
    ASSERT_TRUE(write_disassembly(path.c_str(), 0x0300, 0x0305));
    EXPECT_EQ(read_file(path),
              "0300h : FFh XXX XXX XXX NOP                      \n"
              "0301h : 49h FFh FFh XXX CALL FFFFh               \n"
              "0304h : FFh XXX XXX XXX NOP                      \n");

    ASSERT_TRUE(write_disassembly(path.c_str(), 0xFFFC, 0xFFFFF));  // stops at the top of memory
    // Only the new rows are present, so a second listing replaces the file instead of appending to
    // it.
    EXPECT_EQ(read_file(path),
              "FFFCh : 00h 00h XXX XXX CLR R00h                 \n"
              "FFFEh : 00h 00h XXX XXX CLR R00h                 \n");
    std::remove(path.c_str());
    EXPECT_FALSE(write_disassembly((::testing::TempDir() + "no/such/dir/x.txt").c_str(), 0, 1));
}

}  // namespace
