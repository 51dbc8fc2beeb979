// The disassembly window's content without the window: the rows with their five
// columns and icons, the scroll bar, the typed address, the greyed items, the context
// menu and the commands of the buttons and of menu 103.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/machine.h"
#include "cpu/cpu.h"
#include "debugger/breakpoints.h"
#include "debugger/disasm_view.h"
#include "debugger/format.h"
#include "debugger/symbols.h"
#include "debugger/trace.h"
#include "machine_fixture.h"
#include "temp_dir.h"

namespace {

// Writes straight into the memory mapped for reading: the top four bits of the address pick a 4 KB
// page, the low twelve the byte in it, so 02FFh is byte 2FFh of page 0. The address must lie in a
// page whose entry in read_pages points to memory.
void poke(uint16_t a, uint8_t v) { read_pages[a >> 12][a & 0x0FFF] = v; }
void fill(uint16_t from, uint16_t to, uint8_t v) {
    // The end is exclusive: fill(0x0200, 0x0400, v) writes 0200h to 03FFh.
    for (uint32_t a = from; a < to; ++a) poke(static_cast<uint16_t>(a), v);
}

// The key is a linear number that is cut into 8 KB banks: 1040h gives bank 0 with address 1040h,
// and 14010h would give bank 0Ah with address 0010h. A failed ASSERT in here leaves this helper
// only; the calling test runs on.
void symbol(uint32_t key, const char* name) {
    SymbolRecord r{};
    r.bank = static_cast<uint8_t>(key / 0x2000);
    r.address = static_cast<uint16_t>(key & 0x1FFF);
    std::snprintf(r.name, sizeof r.name, "%s", name);
    ASSERT_TRUE(insert_symbol(r));
}

bool exists(const std::string& name) { return std::ifstream(name).good(); }

// Gives the tests below a small known program in ROM, a field of NOPs in RAM, and one DisasmView
// that build_disasm_view refills.
class DisasmViewTest : public MachineTest {
protected:
    // The display settings and the symbol table are globals that the tests change, so they get
    // fixed values here and no test depends on the one before it.
    void SetUp() override {
        MachineTest::SetUp();
        use_symbols = true;
        view_pc = true;
        view_address = 0x1020;
        clear_symbols();
        // ROM bank 0 shows at 1000h after a reset: a program at physical 1020h.
        for (uint32_t p = 0x1000; p < 0x1100; ++p) EXTERNAL_ROM[p] = 0xFF;  // NOPs
        // The CALL at 1022h takes three bytes, so the instructions after it start at 1025h and
        // 1026h. The branch displacement FEh is -2, counted from the next instruction: 1028h - 2 =
        // 1026h, a jump to itself.
        const uint8_t code[] = {0xFF, 0xFF, 0x49, 0x10, 0x40, 0xFF, 0xD8, 0xFE};  // NOP NOP CALL 1040h NOP BR T,$
        std::memcpy(EXTERNAL_ROM + 0x1020, code, sizeof code);
        // FFh is a one-byte NOP, so decoding from any start in 0200h-03FFh stays in step until a
        // test plants a longer opcode there.
        fill(0x0200, 0x0400, 0xFF);
    }
    // The symbol table outlives the fixture object; names left in it would replace addresses in
    // later tests.
    void TearDown() override { clear_symbols(); }

    DisasmView view;
};

// ---- Rows ----

TEST_F(DisasmViewTest, RowCountAndCentreFollowTheRoomInTheList) {
    struct Case {
        int fit, count, centre;
    };
    // The row count is the room clamped to 4 through 40, and the centre is half of it rounded
    // down: room for 11 gives centre 5, room for 60 gives 40 rows and centre 20. The requested
    // address sits in the centre row even when the list has no room at all.
    for (const Case& c : {Case{0, 4, 2}, Case{2, 4, 2}, Case{4, 4, 2}, Case{11, 11, 5}, Case{40, 40, 20}, Case{60, 40, 20}}) {
        build_disasm_view(0x1020, c.fit, view);
        EXPECT_EQ(view.count, c.count) << c.fit;
        EXPECT_EQ(view.centre, c.centre) << c.fit;
        EXPECT_EQ(view.rows[c.centre].address, 0x1020) << c.fit;
    }
}

TEST_F(DisasmViewTest, TheFiveColumnsOfEachRow) {
    pc = 0x1022;
    symbol(0x1040, "Sub");
    // Ten rows put the requested address in row 5; the rows above it are found by decoding towards
    // it, the rows below by going on from it.
    build_disasm_view(0x1022, 10, view);
    const DisasmViewRow& call = view.rows[5];
    EXPECT_TRUE(call.has_address);
    EXPECT_EQ(call.address, 0x1022);
    EXPECT_STREQ(call.addr, "1022h");
    EXPECT_STREQ(call.paddr, "001022h");
    // The column has four byte slots; the three-byte CALL leaves the last one as XXX.
    EXPECT_STREQ(call.opcodes, "49h 10h 40h XXX ");
    EXPECT_STREQ(call.dis, "CALL Sub");
    // rfind with position 0 can match only at the start, so this is a test for the prefix "[". The
    // rest of the text is left open.
    EXPECT_EQ(std::string(call.extra).rfind("[", 0), 0u) << call.extra;  // the stack top
    const DisasmViewRow& next = view.rows[6];
    EXPECT_EQ(next.address, 0x1025);
    EXPECT_STREQ(next.opcodes, "FFh XXX XXX XXX ");
    EXPECT_STREQ(next.dis, "NOP");
    EXPECT_STREQ(next.extra, "");
    EXPECT_EQ(view.rows[4].address, 0x1021);
    EXPECT_EQ(view.rows[7].address, 0x1026);
    EXPECT_STREQ(view.rows[7].dis, "BR T,1026h");
}

// A row in a banked window is looked up and shown by its physical address, six hex digits or seven
// decimal ones (1021h is 0004129). A row outside the windows uses its logical address, four hex
// digits or five decimal ones (0300h is 00768). A symbol replaces the number only while
// use_symbols is on.
TEST_F(DisasmViewTest, PhysicalColumnShowsTheSymbolOfItsNumber) {
    symbol(0x1020, "Start");  // physical key of a banked row
    symbol(0x0301, "InRam");  // logical key of a row outside the banked windows
    struct Case {
        uint16_t address;
        bool symbols;
        bool hex;
        const char* paddr;
    };
    for (const Case& c : {Case{0x1020, true, true, "Start"}, Case{0x1021, true, true, "001021h"},
                          Case{0x1020, false, true, "001020h"}, Case{0x1021, true, false, "0004129"},
                          Case{0x0301, true, true, "InRam"}, Case{0x0300, true, true, "0300h"},
                          Case{0x0300, true, false, "00768"}, Case{0x0301, false, true, "0301h"}}) {
        use_symbols = c.symbols;
        hex_display = c.hex;
        // Four rows put the requested address in row 2, the one checked below.
        build_disasm_view(c.address, 4, view);
        EXPECT_STREQ(view.rows[2].paddr, c.paddr) << std::hex << c.address << " symbols " << c.symbols;
    }
}

TEST_F(DisasmViewTest, IconsForPcAndExecutionBreakpoints) {
    pc = 0x1021;
    // Bank 0 is mapped so that logical and physical 1022h are the same byte here, which is why a
    // physical breakpoint marks the row at logical 1022h.
    add_breakpoint(0x1022, BP_EXEC_PHYSICAL, BP_ANY_VALUE, false);  // physical 1022h
    add_breakpoint(0x1021, BP_EXEC, BP_ANY_VALUE, false);           // logical, at pc
    build_disasm_view(0x1021, 8, view);
    ASSERT_EQ(view.rows[4].address, 0x1021);
    EXPECT_EQ(view.rows[3].image, ROW_PLAIN);
    EXPECT_EQ(view.rows[4].image, ROW_PC_BREAKPOINT);
    EXPECT_EQ(view.rows[5].image, ROW_BREAKPOINT);  // 1022h
    EXPECT_EQ(view.rows[6].image, ROW_PLAIN);       // 1025h
    // Moving pc splits the combined icon: the old row keeps its breakpoint mark, and 1025h, two
    // rows further down because of the three-byte CALL, gets the pc mark. Images are set while the
    // view is built, so it has to be built again.
    pc = 0x1025;
    build_disasm_view(0x1021, 8, view);
    EXPECT_EQ(view.rows[4].image, ROW_BREAKPOINT);
    EXPECT_EQ(view.rows[6].image, ROW_PC);
}

TEST_F(DisasmViewTest, RowsWithoutAnInstructionShowOnlyTheirText) {
    poke(0x02FF, 0x5E);  // a 4-byte MOVM covers 0300h from every start: no run meets it
    // The NOPs before 02FFh lead every run onto the planted opcode, whose four bytes cover
    // 02FFh-0302h and step over 0300h.
    build_disasm_view(0x0300, 10, view);
    for (int r = 0; r < view.centre; ++r) {
        EXPECT_FALSE(view.rows[r].has_address) << r;
        EXPECT_STREQ(view.rows[r].dis, "!!!!! Can't !!!!!") << r;
        EXPECT_STREQ(view.rows[r].addr, "") << r;
        EXPECT_STREQ(view.rows[r].paddr, "") << r;
        EXPECT_STREQ(view.rows[r].opcodes, "") << r;
        EXPECT_EQ(view.rows[r].image, ROW_PLAIN) << r;
    }
    // The NOP must come back first, or 02FFh would still swallow 0300h. With the opcode at 02FEh
    // covering 02FEh-0301h, a run that starts at 02FFh reaches 0300h, so row 4 is known and the
    // rows above it are not.
    poke(0x02FF, 0xFF);
    poke(0x02FE, 0x5E);  // only a run from 02FFh meets 0300h: unknown rows above it
    build_disasm_view(0x0300, 10, view);
    EXPECT_STREQ(view.rows[0].dis, "??????????????");
    EXPECT_FALSE(view.rows[0].has_address);
    EXPECT_EQ(view.rows[4].address, 0x02FF);
}

// Decoding for display reads memory, the stack included, yet it must not count as a read by the
// program: otherwise repainting the window or copying its text would stop the machine.
TEST_F(DisasmViewTest, BuildingAndCopyingFireNoBreakpoint) {
    // CALL shows the stack top (internal RAM 0000h-0001h): a read breakpoint there.
    add_breakpoint(0x0000, BP_READ_MEM, BP_ANY_VALUE, false);
    add_breakpoint(0x0001, BP_READ_MEM, BP_ANY_VALUE, false);
    char text[CLIPBOARD_BLOCK_SIZE];
    build_disasm_view(0x1022, 40, view);
    clipboard_text(view, text, sizeof text);
    EXPECT_FALSE(break_flag);
    EXPECT_EQ(breakpoint_count, 2);
}

// ---- Scroll bar ----

TEST_F(DisasmViewTest, ScrollBarArithmetic) {
    build_disasm_view(0x1022, 10, view);  // rows 1021h | 1022h | 1025h
    // p is the scroll bar's current position and thumb the dragged one. Where changes is false,
    // the address must keep the 1022h it was given.
    struct Case {
        DisasmScroll action;
        int p, thumb;
        bool changes;
        uint16_t address;
    };
    // Line steps take the address of the neighbouring row and ignore p. Page and thumb steps work
    // in units of 32 bytes: from 5, page up gives 4 * 32 = 0080h and page down 6 * 32 = 00C0h.
    // From 2047, page down gives 2048 * 32 = 10000h, which wraps to 0000h. Page up at 0 and page
    // down at 2048 change nothing.
    for (const Case& c : {Case{SCROLL_LINE_UP, 0, 0, true, 0x1021}, Case{SCROLL_LINE_DOWN, 0, 0, true, 0x1025},
                          Case{SCROLL_PAGE_UP, 0, 0, false, 0x1022}, Case{SCROLL_PAGE_UP, 5, 0, true, 0x0080},
                          Case{SCROLL_PAGE_DOWN, 5, 0, true, 0x00C0}, Case{SCROLL_PAGE_DOWN, 2047, 0, true, 0x0000},
                          Case{SCROLL_PAGE_DOWN, 2048, 0, false, 0x1022}, Case{SCROLL_THUMB, 9, 100, true, 0x0C80},
                          Case{SCROLL_THUMB, 9, 2047, true, 0xFFE0}}) {
        uint16_t address = 0x1022;
        EXPECT_EQ(disasm_scroll(c.action, c.p, c.thumb, view, &address), c.changes) << c.action << " " << c.p;
        EXPECT_EQ(address, c.address) << c.action << " " << c.p;
    }
    // The division rounds down: 1022h is 4130, which gives position 129, and a thumb at 129 would
    // lead back to 1020h rather than 1022h.
    EXPECT_EQ(disasm_scroll_position(0x1022), 0x1022 / 32);
    EXPECT_EQ(disasm_scroll_position(0xFFFF), 2047);
}

// The row above the centre has no address to move to, so the step falls back to 0300h - 1 = 02FFh;
// without it the list would be stuck there.
TEST_F(DisasmViewTest, LineUpWithNoInstructionAboveMovesOneByte) {
    poke(0x02FF, 0x5E);
    build_disasm_view(0x0300, 10, view);
    uint16_t address = 0x0300;
    EXPECT_TRUE(disasm_scroll(SCROLL_LINE_UP, 24, 0, view, &address));
    EXPECT_EQ(address, 0x02FF);
}

// ---- The typed address ----

TEST_F(DisasmViewTest, TypedAddressInBothFormats) {
    struct Case {
        bool hex;
        const char* text;
        uint16_t address;
    };
    // Empty text keeps the fallback 4321h. Parsing stops at the first character that is no digit,
    // so "12G4" gives 12h and "zz" gives 0. The low 16 bits are kept: 12345h becomes 2345h and -1
    // becomes FFFFh. The overlong text gives FFFFh and not its own last digits 0123h, because the
    // parse saturates before the cut.
    for (const Case& c : {Case{true, "12AB", 0x12AB}, Case{true, "", 0x4321}, Case{true, "12ab", 0x12AB},
                          Case{true, "zz", 0x0000}, Case{true, "12G4", 0x0012}, Case{true, "12345", 0x2345},
                          Case{true, "123456789ABCDEF0123", 0xFFFF}, Case{true, "  0x10", 0x0010},
                          Case{false, "4660", 0x1234}, Case{false, "12AB", 0x000C}, Case{false, "", 0x4321},
                          Case{false, "70000", 70000 & 0xFFFF}, Case{false, "-1", 0xFFFF}}) {
        hex_display = c.hex;
        EXPECT_EQ(typed_view_address(c.text, 0x4321), c.address) << c.text << " hex " << c.hex;
    }
}

// ---- Greyed and enabled ----

TEST_F(DisasmViewTest, GreyedItemsFollowTheSettings) {
    break_flag = false;
    bram_enabled = false;
    hex_display = true;
    rf_labels = false;
    use_symbols = true;
    view_pc = true;
    // The first argument says whether the options dialog is open, the second greys the preferences
    // item.
    DisasmWindowStates s = disasm_window_states(false, false);
    EXPECT_FALSE(s.run);
    EXPECT_TRUE(s.stop);
    EXPECT_TRUE(s.bram_on);
    EXPECT_FALSE(s.bram_off);
    EXPECT_FALSE(s.hex);
    EXPECT_TRUE(s.decimal);
    EXPECT_TRUE(s.rf_labels_on);
    EXPECT_FALSE(s.rf_labels_off);
    EXPECT_FALSE(s.symbols_on);
    EXPECT_TRUE(s.symbols_off);
    EXPECT_TRUE(s.create_log);
    EXPECT_FALSE(s.close_log);
    EXPECT_TRUE(s.preferences);
    EXPECT_FALSE(s.address_box);

    break_flag = true;
    bram_enabled = true;
    hex_display = false;
    rf_labels = true;
    use_symbols = false;
    view_pc = false;
    s = disasm_window_states(false, true);
    EXPECT_TRUE(s.run);
    EXPECT_FALSE(s.stop);
    EXPECT_FALSE(s.bram_on);
    EXPECT_TRUE(s.bram_off);
    EXPECT_TRUE(s.hex);
    EXPECT_FALSE(s.decimal);
    EXPECT_FALSE(s.rf_labels_on);
    EXPECT_TRUE(s.rf_labels_off);
    EXPECT_TRUE(s.symbols_on);
    EXPECT_FALSE(s.symbols_off);
    EXPECT_FALSE(s.preferences);
    EXPECT_TRUE(s.address_box);
}

TEST_F(DisasmViewTest, LogItemsFollowTheTraceAndTheOptionsDialog) {
    TempCurrentDirectory dir("zx_view_");
    struct Case {
        bool trace_open, dialog_open, create, close;
    };
    // An open options dialog greys both log items whatever the trace does; without it exactly one
    // is enabled, create while no trace is open and close while one is.
    for (const Case& c : {Case{false, false, true, false}, Case{true, false, false, true}, Case{false, true, false, false},
                          Case{true, true, false, false}}) {
        if (c.trace_open) ASSERT_TRUE(open_trace("t.log"));
        else close_trace();
        const DisasmWindowStates s = disasm_window_states(c.dialog_open, false);
        EXPECT_EQ(s.create_log, c.create) << c.trace_open << c.dialog_open;
        EXPECT_EQ(s.close_log, c.close) << c.trace_open << c.dialog_open;
    }
    // The trace is global state, so the one opened by the last case must not stay open after this
    // test.
    close_trace();
}

TEST_F(DisasmViewTest, OpeningTheLogFromTheOptionsDialog) {
    TempCurrentDirectory dir("zx_view_");
    EXPECT_TRUE(debugger_open_log("run.log"));
    EXPECT_NE(trace_file, nullptr);
    EXPECT_STREQ(trace_name(), "run.log");
    EXPECT_TRUE(fake.boxes.empty());
    // The current trace is closed before the new file is opened, so a failure leaves no trace at
    // all. That is also why nothing has to be closed at the end of this test.
    EXPECT_FALSE(debugger_open_log("no/such/dir/run.log"));
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].text, "LOG file error! : no/such/dir/run.log");
    EXPECT_EQ(fake.boxes[0].caption, "...");
    EXPECT_EQ(trace_file, nullptr) << "the failed open closed the first trace and left tracing off";
}

// ---- Context menu ----

TEST_F(DisasmViewTest, ContextMenuSetsPcAndAddsAndRemovesBreakpoints) {
    // 0Ah * 2000h = 14000h, so logical 2010h is physical 14010h, the address expected for the
    // second breakpoint.
    write_reg(MMU1, 0x0A);  // logical 2000h-3FFFh shows physical 14000h-15FFFh
    context_add_breakpoint(0x0300);
    context_add_breakpoint(0x2010);
    ASSERT_EQ(breakpoint_count, 2);
    // An address outside the banked windows is stored as a logical breakpoint, one inside them as
    // a physical one, so the latter stays with its byte when the bank changes. row_has_breakpoint
    // and the removal take the logical address of the row and must find both kinds.
    EXPECT_EQ(breakpoints[0].type, BP_EXEC);
    EXPECT_EQ(breakpoints[0].address, 0x0300u);
    EXPECT_EQ(breakpoints[1].type, BP_EXEC_PHYSICAL);
    EXPECT_EQ(breakpoints[1].address, 0x14010u);
    EXPECT_EQ(breakpoints[1].value, BP_ANY_VALUE);
    EXPECT_EQ(fake.count("open_breakpoint_window"), 2);
    EXPECT_TRUE(row_has_breakpoint(0x0300));
    EXPECT_TRUE(row_has_breakpoint(0x2010));
    EXPECT_FALSE(row_has_breakpoint(0x2011));
    context_add_breakpoint(0x2010);
    EXPECT_EQ(breakpoint_count, 2) << "a second Add BP adds nothing";

    context_remove_breakpoint(0x2010);
    EXPECT_FALSE(row_has_breakpoint(0x2010));
    context_remove_breakpoint(0x0300);
    EXPECT_EQ(breakpoint_count, 0);

    // Dropping the calls recorded so far lets the last check prove that setting pc causes one
    // refresh and nothing else.
    fake.calls.clear();
    context_set_pc(0x2345);
    EXPECT_EQ(pc, 0x2345);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"refresh_debug_windows"}));
}

// ---- Buttons and menu commands ----

TEST_F(DisasmViewTest, ResetClearsTheRamAndStartsAt1020h) {
    // Both memories start with non-zero bytes; on memory that is already zero the loops below
    // would pass without any clearing.
    std::memset(EXTERNAL_RAM, 0x55, 8 * 1024);
    std::memset(INTERNAL_RAM, 0x66, 4 * 1024);
    pc = 0x3456;
    view_address = 0x7777;
    write_reg(0x20, 0x12);
    fake.calls.clear();
    debugger_reset();
    // ASSERT stops at the first wrong byte, where EXPECT could print thousands of failures.
    for (int i = 0; i < 8 * 1024; ++i) ASSERT_EQ(EXTERNAL_RAM[i], 0) << i;
    for (int i = 0; i < 4 * 1024; ++i) ASSERT_EQ(INTERNAL_RAM[i], 0) << i;
    EXPECT_EQ(EXTERNAL_ROM[0x1022], 0x49) << "ROM stays";
    EXPECT_EQ(pc, 0x1020);
    EXPECT_EQ(view_address, 0x1020);
    EXPECT_EQ(reg_file[0x20], 0);
    // A register with a non-zero value after reset: simply zeroing the register file would fail
    // here.
    EXPECT_EQ(reg_file[UARTS], 0x42);
    // The refresh has to come last, or the windows would show the state from before the reset.
    EXPECT_EQ(fake.calls.back(), "refresh_debug_windows");
}

// The typed offset is read in the current number format, so "4096" in decimal is 1000h, and an
// empty one means 0. The three bytes at 1FFFFDh end exactly on the last byte of the 2 MB space,
// the highest offset that fits.
TEST_F(DisasmViewTest, LoadBinAndHexAtTheTypedOffset) {
    TempCurrentDirectory dir("zx_view_");
    write_file("prog.bin", std::string("\x12\x34\x56", 3));
    // The data record holds three bytes for address 0010h; the typed offset is added, so base
    // 20000h puts them at 20010h.
    write_file("prog.hex", ":03001000ABCDEF76\n:00000001FF\n");
    struct Case {
        bool hex_display;
        const char* offset;
        uint32_t at;
    };
    for (const Case& c : {Case{true, "4000", 0x4000}, Case{true, "", 0}, Case{false, "4096", 0x1000},
                          Case{true, "1FFFFD", 0x1FFFFD}}) {
        hex_display = c.hex_display;
        // Clears the 4 KB page around the target, so that bytes from an earlier case or from SetUp
        // cannot satisfy the checks.
        std::memset(EXTERNAL_ROM + (c.at & ~0xFFFu), 0, 0x1000);
        fake.calls.clear();
        EXPECT_TRUE(debugger_load_bin("prog.bin", c.offset)) << c.offset;
        EXPECT_EQ(EXTERNAL_ROM[c.at], 0x12) << c.offset;
        EXPECT_EQ(EXTERNAL_ROM[c.at + 2], 0x56) << c.offset;
        EXPECT_EQ(fake.calls, (std::vector<std::string>{"refresh_debug_windows"})) << c.offset;
    }
    hex_display = true;
    EXPECT_TRUE(debugger_load_hex("prog.hex", "20000"));
    EXPECT_EQ(EXTERNAL_ROM[0x20010], 0xAB);
    EXPECT_EQ(EXTERNAL_ROM[0x20012], 0xEF);
    // A base near the top: the records wrap to the start of the 2 MB space.
    EXPECT_TRUE(debugger_load_hex("prog.hex", "1FFFF0"));
    EXPECT_EQ(EXTERNAL_ROM[0x000000], 0xAB);
    EXPECT_EQ(EXTERNAL_ROM[0x000002], 0xEF);
    EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(DisasmViewTest, FailedLoadsShowTheirBoxAndWriteNothing) {
    TempCurrentDirectory dir("zx_view_");
    write_file("prog.bin", std::string("\x12\x34\x56", 3));
    write_file("bad.hex", ":0300100GABCDEF76\n");
    write_file("bad.cmc", "}\n");
    // Three bytes at 1FFFFEh would need 200001h as the end, one byte too many. The load must
    // refuse before it writes the two that fit, and this copy of the last 256 bytes reveals a
    // partial write.
    std::vector<uint8_t> before(EXTERNAL_ROM + 0x1FFF00, EXTERNAL_ROM + 0x200000);
    struct Case {
        bool (*load)(const char*, const char*);
        const char* name;
        const char* offset;
        const char* text;
    };
    // A script takes no offset, so this adapter drops it; having no capture, the lambda converts
    // to the plain function pointer in Case.
    auto script = [](const char* name, const char*) { return debugger_load_script(name); };
    for (const Case& c : {Case{debugger_load_bin, "missing.bin", "0", "BIN file error! : missing.bin"},
                          Case{debugger_load_bin, "prog.bin", "1FFFFE", "BIN file error! : prog.bin"},
                          Case{debugger_load_bin, "prog.bin", "FFFFFFFFFFFF", "BIN file error! : prog.bin"},
                          Case{debugger_load_hex, "missing.hex", "0", "Hex file error! : missing.hex"},
                          Case{debugger_load_hex, "bad.hex", "0", "Hex file error! : bad.hex"},
                          Case{script, "missing.cmc", "", "Script file error! : missing.cmc"},
                          Case{script, "bad.cmc", "", "Script file error! : bad.cmc"}}) {
        // Starts each case with no recorded boxes or calls, so the single box counted below
        // belongs to this load.
        fake_host_reset();
        EXPECT_FALSE(c.load(c.name, c.offset)) << c.text;
        ASSERT_EQ(fake.boxes.size(), 1u) << c.text;
        EXPECT_EQ(fake.boxes[0].text, c.text);
        EXPECT_EQ(fake.boxes[0].caption, "...");
        // The windows are refreshed after a failure too.
        EXPECT_EQ(fake.calls.back(), "refresh_debug_windows") << c.text;
    }
    EXPECT_EQ(std::vector<uint8_t>(EXTERNAL_ROM + 0x1FFF00, EXTERNAL_ROM + 0x200000), before);
}

TEST_F(DisasmViewTest, AScriptWithAFaultySymbolFileLoadsWhatItCan) {
    TempCurrentDirectory dir("zx_view_");
    // The entry is 26 characters long and has no line break, so the 1041 text follows directly
    // behind it on the same line. Its name is expected as 16 characters, "Sub" and 13 blanks.
    const std::string good = "1040:000 Sub" + std::string(14, ' ');
    write_file("prog.sym", "garbage line\n" + good + "1041-000 NoColon" + std::string(10, ' ') + "\nshort\n");
    write_file("prog.cmc", "rd prog.sym\n");
    // Faulty entries are skipped, not reported: the script still succeeds, and the entry with "-"
    // in place of ":" adds no symbol.
    EXPECT_TRUE(debugger_load_script("prog.cmc"));
    EXPECT_TRUE(fake.boxes.empty());
    char name[SYMBOL_NAME_SIZE];
    ASSERT_TRUE(find_symbol(0x1040, name));
    EXPECT_STREQ(name, "Sub             ") << "the blanks up to the column's end belong to the name";
    EXPECT_FALSE(find_symbol(0x1041, name));
}

TEST_F(DisasmViewTest, DisasmToFileWritesTheListingOfTheTypedRange) {
    TempCurrentDirectory dir("zx_view_");
    struct Case {
        bool hex;
        const char* start;
        const char* end;
        uint32_t from, to;  // what the listing must hold; to == from: no file
    };
    // The end is exclusive and limited to 10000h, so FFFFFh lists up to FFFFh. Decimal 4128 and
    // 4136 are 1020h and 1028h. An empty or reversed range writes no file, yet still counts as
    // success.
    for (const Case& c : {Case{true, "1020", "1028", 0x1020, 0x1028}, Case{false, "4128", "4136", 0x1020, 0x1028},
                          Case{true, "0", "0", 0, 0}, Case{true, "1028", "1020", 0, 0}, Case{true, "", "", 0, 0},
                          Case{true, "FFF0", "FFFFF", 0xFFF0, 0x10000}}) {
        hex_display = c.hex;
        // Removes the files of the case before; a leftover out.txt would break the check that no
        // file was written, or pass for a new listing.
        std::remove("out.txt");
        std::remove("ref.txt");
        EXPECT_TRUE(debugger_disasm_to_file("out.txt", c.start, c.end)) << c.start;
        if (c.to == c.from) {
            EXPECT_FALSE(exists("out.txt")) << c.start << "-" << c.end;
            continue;
        }
        ASSERT_TRUE(write_disassembly("ref.txt", c.from, c.to));
        const std::string text = read_file("out.txt");
        EXPECT_EQ(text, read_file("ref.txt")) << c.start;
        EXPECT_FALSE(text.empty());
    }
    // The range up to FFFFFh stops at the top of the logical space.
    hex_display = true;
    poke(0xFFFE, 0xFF);  // 2-byte CLRs from FFF8h, NOPs at FFFEh and FFFFh
    poke(0xFFFF, 0xFF);
    ASSERT_TRUE(debugger_disasm_to_file("out.txt", "FFF8", "FFFFF"));
    const std::string text = read_file("out.txt");
    // Three CLRs at FFF8h, FFFAh and FFFCh and two NOPs make five lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << text;
    // The instruction text is padded to 25 characters: "NOP" and 22 blanks.
    const std::string last = "FFFFh : FFh XXX XXX XXX NOP" + std::string(22, ' ') + "\n";
    EXPECT_EQ(text.substr(text.size() - last.size()), last) << text;
    // After FFFFh the address must not wrap and go on listing from 0000h.
    EXPECT_EQ(text.find("0000h : "), std::string::npos);
    EXPECT_TRUE(fake.boxes.empty());

    EXPECT_FALSE(debugger_disasm_to_file("no/such/dir/out.txt", "0", "10"));
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].text, "Disasm file error! : no/such/dir/out.txt");
    EXPECT_EQ(fake.boxes[0].caption, "Error");
}

TEST_F(DisasmViewTest, CopyTextHoldsEveryRowShown) {
    pc = 0x1022;
    build_disasm_view(0x1022, 12, view);
    char text[CLIPBOARD_BLOCK_SIZE];
    clipboard_text(view, text, sizeof text);
    std::string expected;
    // The expected text is decoded afresh from the row addresses rather than taken from the view's
    // columns. No symbol is defined here, so the call target appears as 1040h.
    for (int r = 0; r < view.count; ++r) {
        disasm_line line;
        uint8_t length;
        disassemble(view.rows[r].address, line, length);
        char row[400];
        std::snprintf(row, sizeof row, "%s : %s%-25s%s\r\n", line.address, line.bytes, line.text, line.values);
        expected += row;
    }
    EXPECT_EQ(text, expected);
    EXPECT_NE(expected.find("1022h : 49h 10h 40h XXX CALL 1040h"), std::string::npos);

    // A small buffer keeps whole rows only, terminated.
    const std::size_t first = expected.find("\r\n") + 2;
    // The buffer has room for the first row and its terminator but not for the second row. The
    // fill with 'x' ensures that the terminator found is one clipboard_text wrote.
    char small[200];
    std::memset(small, 'x', sizeof small);
    clipboard_text(view, small, first + 5);
    EXPECT_EQ(std::string(small), expected.substr(0, first));

    // Rows without an instruction are left out.
    poke(0x02FF, 0x5E);
    // The five rows above the centre have no instruction here, so the copied text must begin with
    // the centre row at 0300h.
    build_disasm_view(0x0300, 10, view);
    clipboard_text(view, text, sizeof text);
    EXPECT_EQ(std::string(text).rfind("0300h : ", 0), 0u);
    EXPECT_EQ(std::string(text).find("Can't"), std::string::npos);
}

}  // namespace
