// The memory window's rules in its four views: row texts, reads and writes, the
// selection, the two edit boxes, the scroll bar, the Type menu and the context menu.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/machine.h"
#include "core/registers.h"
#include "debugger/breakpoints.h"
#include "debugger/format.h"
#include "debugger/memory_view.h"
#include "debugger/symbols.h"
#include "machine_fixture.h"

namespace {

// The view's state is held in globals, so SetUp puts it in a known condition: Logical, address 0,
// Byte mode, no selection.
class MemoryViewTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        use_symbols = true;
        clear_symbols();
        mem_type = MEM_VIEW_LOGICAL;
        mem_view_address = 0;
        mem_has_selection = false;
        mem_word_mode = false;
        mem_clicked_column = 0;
    }
    void TearDown() override { mem_type = MEM_VIEW_LOGICAL; }

    // Collects the cells of one row: column 0 is the address, 1 the symbol or physical address, 2
    // to 9 the eight bytes and 10 their characters.
    static std::vector<std::string> row(uint32_t address) {
        std::vector<std::string> texts;
        for (int c = 0; c < MEM_COLUMNS; ++c) {
            char out[MEM_CELL_SIZE];
            mem_cell_text(out, sizeof out, c, address);
            texts.push_back(out);
        }
        return texts;
    }
    // key is a physical address, or the plain address for unbanked memory, split into 8 KB banks.
    // 6010h becomes bank 3, offset 0010h; E010h becomes bank 7, offset 0010h.
    static void add_symbol(uint32_t key, const char* name) {
        SymbolRecord r{};
        r.address = static_cast<uint16_t>(key & 0x1FFF);
        r.bank = static_cast<uint8_t>(key >> 13);
        // Copies one byte less than the field size, so the zero from r{} still ends a name that
        // fills it.
        std::strncpy(r.name, name, SYMBOL_NAME_SIZE - 1);
        ASSERT_TRUE(insert_symbol(r));
    }
    // Requires the click to hit a byte. Columns count from 2, so the address is the view address +
    // 8 * row + column - 2. A failed ASSERT here leaves the helper, not the calling test.
    static void select(int column, int row) {
        char text[12];
        ASSERT_TRUE(mem_click(column, row, text));
    }
};

using Row = std::vector<std::string>;

TEST_F(MemoryViewTest, SpacesAndScrollStepsCoverEachViewIn2048Units) {
    const uint32_t sizes[] = {0x10000, 0x200000, 0x4000, 0x20000};
    const uint32_t steps[] = {32, 1024, 8, 64};
    // The loop index is used as the view type, so both tables are in the order Logical, Physical,
    // VRAM, BRAM.
    for (uint8_t t = 0; t < 4; ++t) {
        mem_set_type(t);
        EXPECT_EQ(mem_space_size(), sizes[t]);
        EXPECT_EQ(mem_scroll_step(), steps[t]);
        // Ties step to size: for the logical view 32 * 2048 = 10000h.
        EXPECT_EQ(mem_scroll_step() * MEM_SCROLL_RANGE, mem_space_size());
    }
}

TEST_F(MemoryViewTest, LogicalRowsShowSymbolOrPhysicalAndCharacters) {
    // The values lie around the limits of the character column: 20h and 7Fh are the lowest and
    // highest shown as themselves, while 0Ah, 80h and 00h fall outside.
    const uint8_t bytes[8] = {0x41, 0x0A, 0x20, 0x7F, 0x80, 0x00, 0x7E, 0x5A};
    std::memcpy(EXTERNAL_RAM + 0x10, bytes, 8);      // E010h
    std::memcpy(EXTERNAL_ROM + 0x6000 + 8, bytes, 8);  // bank 3 at 2008h
    // Maps 2000h-3FFFh to bank 3, which starts at physical 6000h, so 2008h shows 006008h.
    write_reg(MMU1, 3);
    add_symbol(0xE010, "buffer");
    add_symbol(0x6010, "banked");
    const std::string chars = std::string("A? \x7F?") + "?~Z";  // 0Ah, 80h, 00h are "?"
    Row r = row(0xE010);
    EXPECT_EQ(r[0], "E010h:");
    EXPECT_EQ(r[1], "buffer") << "unbanked: the symbol whose value is the address";
    EXPECT_EQ(r[2], "41h");
    EXPECT_EQ(r[9], "5Ah");
    EXPECT_EQ(r[10], chars) << "0Ah and 80h and 00h are ?, 41h is A, 20h-7Fh themselves";
    EXPECT_EQ(row(0xE018)[1], "") << "no symbol: nothing";
    EXPECT_EQ(row(0x2008), (Row{"2008h:", "006008h:", "41h", "0Ah", "20h", "7Fh", "80h", "00h", "7Eh", "5Ah", chars}));
    EXPECT_EQ(row(0x2010)[1], "banked") << "banked: the symbol of the physical address";
    EXPECT_EQ(row(0x0000)[1], "");
    EXPECT_EQ(row(0xFFF8)[0], "FFF8h:");
    EXPECT_EQ(row(0x1FFF8)[0], "FFF8h:") << "16-bit addresses";
    // Decimal drops the h and pads to a fixed width: five digits for the logical address, seven
    // for the physical one and three for a byte. 6008h is 24584.
    hex_display = false;
    EXPECT_EQ(row(0x2008), (Row{"08200:", "0024584:", "065", "010", "032", "127", "128", "000", "126", "090", chars}));
}

TEST_F(MemoryViewTest, OtherViewsShowTheirAddressWidthsAndNoSymbolColumn) {
    mem_set_type(MEM_VIEW_VRAM);
    VIDEO_RAM[0x3FFF] = 0x33;
    VIDEO_RAM[0] = 0x31;
    Row vram = row(0x3FF8);
    EXPECT_EQ(vram[0], "3FF8h:");
    EXPECT_EQ(vram[1], "");
    EXPECT_EQ(vram[9], "33h");
    EXPECT_EQ(row(0x4000)[0], "0000h:") << "wraps to the start of video RAM";
    // The row starts at 3FFCh, so characters 3 and 4 come from either side of the wrap: 33h is the
    // digit 3 and 31h the digit 1.
    EXPECT_EQ(row(0x3FFC)[10].substr(3, 2), "31") << "bytes 3FFFh and 0000h";

    mem_set_type(MEM_VIEW_PHYSICAL);
    EXTERNAL_ROM[0x1FFFFF] = 0x42;
    Row phys = row(0x1FFFF8);
    EXPECT_EQ(phys[0], "1FFFF8h:");
    EXPECT_EQ(phys[1], "");
    EXPECT_EQ(phys[9], "42h");
    EXPECT_EQ(phys[2], "FFh");
    // The top bank, 1FE000h up, now shows BRAM instead of the ROM byte 42h. The fixture fills each
    // BRAM bank checked here with its own number, which makes the visible bank easy to tell.
    bram_enabled = true;
    EXPECT_EQ(row(0x1FFFF8)[9], "00h") << "BRAM bank 0 replaces the top bank";

    mem_set_type(MEM_VIEW_BRAM);
    // 1FFF8h is in the last of sixteen 8 KB banks. The address is shown with six digits although
    // five would do.
    Row bram = row(0x1FFF8);
    EXPECT_EQ(bram[0], "01FFF8h:");
    EXPECT_EQ(bram[2], "0Fh") << "bank 15 is filled with 0Fh";
    EXPECT_EQ(row(0x20000)[0], "000000h:");
}

TEST_F(MemoryViewTest, ReadsAndWritesOfEachView) {
    // Logical: a ROM byte can be patched; the store goes where the page is read from.
    mem_set_type(MEM_VIEW_LOGICAL);
    // Writes to ROM itself, unlike a CPU store, which would go to DUMMY_MEM.
    mem_write_view(0x2005, 0x99);
    EXPECT_EQ(EXTERNAL_ROM[0x0005], 0x99);
    EXPECT_EQ(mem_read_view(0x12005), 0x99) << "16-bit wrap";
    mem_write_view(0xE001, 0x12);
    EXPECT_EQ(EXTERNAL_RAM[1], 0x12);
    add_breakpoint(0xE001, BP_READ_MEM, BP_ANY_VALUE, false);
    EXPECT_EQ(mem_read_view(0xE001), 0x12);
    EXPECT_TRUE(break_flag) << "logical reads carry the read breakpoint test";
    // break_flag stays set until cleared, so without this the write check below would see the
    // read's hit.
    break_flag = false;
    add_breakpoint(0xE001, BP_WRITE_MEM, BP_ANY_VALUE, false);
    mem_write_view(0xE001, 0x13);
    EXPECT_FALSE(break_flag) << "the editor's store is no CPU write";

    // Logical: the BRAM bank register in the bank-FEh window.
    bram_enabled = true;
    // FEh in MMU2 puts that bank at 4000h, so its register at offset 9 is 4009h. Writing 25h
    // selects bank 5; the upper digit is dropped.
    write_reg(MMU2, 0xFE);
    mem_write_view(0x4009, 0x25);
    EXPECT_EQ(bram_bank, 5);

    // Physical: the bank register at 1FC009h too, and the ROM otherwise.
    mem_set_type(MEM_VIEW_PHYSICAL);
    // Bank FEh starts at FEh * 2000h = 1FC000h, so this is the same register by its physical
    // address. The next read, in bank FFh, then shows the newly chosen bank.
    mem_write_view(0x1FC009, 0x07);
    EXPECT_EQ(bram_bank, 7);
    EXPECT_EQ(mem_read_view(0x1FE000), 7) << "bank 7 is filled with 07h";
    // Only 21 bits count: 212345h becomes 012345h.
    mem_write_view(0x212345, 0x5A);
    EXPECT_EQ(EXTERNAL_ROM[0x012345], 0x5A) << "21-bit addresses";
    EXPECT_EQ(mem_read_view(0x012345), 0x5A);

    mem_set_type(MEM_VIEW_VRAM);
    mem_write_view(0x4001, 0x66);
    EXPECT_EQ(VIDEO_RAM[1], 0x66);
    EXPECT_EQ(mem_read_view(0x0001), 0x66);

    mem_set_type(MEM_VIEW_BRAM);
    // Wraps at 128 KB: 21000h - 20000h = 1000h.
    mem_write_view(0x21000, 0x77);
    EXPECT_EQ(BRAM[0x1000], 0x77);
    EXPECT_EQ(mem_read_view(0x1000), 0x77);
}

TEST_F(MemoryViewTest, ClickSelectsAByteOfAByteColumnOnly) {
    mem_view_address = 0xFFF0;
    EXTERNAL_RAM[0x1FFB] = 0xAB;
    char text[12] = "x";
    // Clicks outside columns 2 to 9 return false and select nothing, yet the clicked column is
    // still recorded.
    EXPECT_FALSE(mem_click(0, 1, text));
    EXPECT_FALSE(mem_click(1, 1, text));
    EXPECT_FALSE(mem_click(10, 1, text));
    EXPECT_EQ(mem_clicked_column, 10);
    EXPECT_FALSE(mem_has_selection);
    EXPECT_FALSE(mem_click(5, -1, text)) << "no selected row";
    EXPECT_EQ(mem_clicked_column, 5);
    ASSERT_TRUE(mem_click(5, 1, text));
    // FFF0h + 8 for row 1 + 3 for column 5 = FFFBh, which is index 1FFBh of EXTERNAL_RAM.
    EXPECT_EQ(mem_selected_address, 0xFFFBu);
    EXPECT_STREQ(text, "AB");
    ASSERT_TRUE(mem_click(9, 3, text));  // FFF0h + 7 + 24 wraps
    EXPECT_EQ(mem_selected_address, 0x000Fu);
    hex_display = false;
    // The text offered for editing follows hex_display and has no suffix: ABh becomes 171.
    ASSERT_TRUE(mem_click(5, 1, text));
    EXPECT_STREQ(text, "171");
}

TEST_F(MemoryViewTest, GotoMovesTheViewOrRestoresIt) {
    mem_set_type(MEM_VIEW_VRAM);
    mem_view_address = 0x0100;
    // Focus remembers the current address, 0100h, which an emptied box brings back even after
    // other text has moved the view.
    mem_goto_focus();
    mem_goto_changed("5000");
    EXPECT_EQ(mem_view_address, 0x1000u) << "modulo the 16 KB of video RAM";
    char out[MEM_CELL_SIZE];
    mem_cell_text(out, sizeof out, 0, mem_row_address(0));
    EXPECT_STREQ(out, "1000h:");
    mem_goto_changed("");
    EXPECT_EQ(mem_view_address, 0x0100u);
    // Text that is no number counts as 0, while an empty box means restore.
    mem_goto_changed("not a number");
    EXPECT_EQ(mem_view_address, 0u);
    mem_goto_changed("123456789ABCDEF");  // beyond 32 bits: FFFFFFFFh
    EXPECT_EQ(mem_view_address, 0xFFFFFFFFu % 0x4000u);
    mem_set_type(MEM_VIEW_PHYSICAL);
    hex_display = false;
    // 2097160 is 200008h, 8 beyond the 2 MB space, so it wraps to 8.
    mem_goto_changed("2097160");
    EXPECT_EQ(mem_view_address, 8u);
}

TEST_F(MemoryViewTest, ModifyWritesTheSelectedByte) {
    EXPECT_FALSE(mem_modify_changed("12")) << "no byte selected";
    mem_view_address = 0xE000;
    select(3, 2);  // E011h
    // Must be set before the focus call, which takes 44h as the value to restore.
    EXTERNAL_RAM[0x11] = 0x44;
    mem_modify_focus();
    EXPECT_TRUE(mem_modify_changed("1F"));
    EXPECT_EQ(EXTERNAL_RAM[0x11], 0x1F);
    EXPECT_TRUE(mem_modify_changed(""));
    EXPECT_EQ(EXTERNAL_RAM[0x11], 0x44) << "an empty box restores the value at focus";
    // Each change of the text writes at once, and a value above one byte keeps its low eight bits:
    // 3A5h writes A5h.
    EXPECT_TRUE(mem_modify_changed("3A5"));
    EXPECT_EQ(EXTERNAL_RAM[0x11], 0xA5) << "low byte";
}

TEST_F(MemoryViewTest, ScrollBarArithmetic) {
    struct Case {
        uint8_t type;
        uint32_t from;
        MemScroll how;
        unsigned position;
        uint32_t to;
    };
    // Line moves go 8 bytes from the current address; page moves start from the bar position.
    // PAGE_UP at position 8 goes to 7 * 32 = 00E0h. All stay between 0 and the last full row, size
    // - 8: thumb 2048 in the logical view would be 10000h and is held at FFF8h.
    const Case cases[] = {
        {MEM_VIEW_LOGICAL, 0x0004, MEM_LINE_UP, 0, 0x0000},
        {MEM_VIEW_LOGICAL, 0x0100, MEM_LINE_UP, 8, 0x00F8},
        {MEM_VIEW_LOGICAL, 0xFFF0, MEM_LINE_DOWN, 2047, 0xFFF8},
        {MEM_VIEW_LOGICAL, 0xFFF8, MEM_LINE_DOWN, 2047, 0xFFF8},
        {MEM_VIEW_LOGICAL, 0x0100, MEM_PAGE_UP, 8, 7 * 32},
        {MEM_VIEW_LOGICAL, 0x0010, MEM_PAGE_UP, 0, 0x0010},  // at position 0: no move
        {MEM_VIEW_LOGICAL, 0x0100, MEM_PAGE_DOWN, 8, 9 * 32},
        {MEM_VIEW_LOGICAL, 0xFFF8, MEM_PAGE_DOWN, 2048, 0xFFF8},  // at the end: no move
        {MEM_VIEW_LOGICAL, 0, MEM_THUMB, 100, 100 * 32},
        {MEM_VIEW_LOGICAL, 8, MEM_THUMB, 0, 0},
        {MEM_VIEW_LOGICAL, 0, MEM_THUMB, 2048, 0xFFF8},
        {MEM_VIEW_PHYSICAL, 0, MEM_THUMB, 2048, 0x1FFFF8},
        {MEM_VIEW_PHYSICAL, 0x1FFFF8, MEM_LINE_DOWN, 2047, 0x1FFFF8},
        {MEM_VIEW_VRAM, 0, MEM_THUMB, 2048, 0x3FF8},
        {MEM_VIEW_VRAM, 0, MEM_PAGE_DOWN, 3, 32},
        {MEM_VIEW_BRAM, 0, MEM_THUMB, 2048, 0x1FFF8},
        {MEM_VIEW_BRAM, 0x100, MEM_PAGE_UP, 4, 3 * 64},
    };
    for (const Case& c : cases) {
        mem_set_type(c.type);
        mem_view_address = c.from;
        // Set by hand for each case so that the check below can see the scroll drop it, even when
        // the view did not move.
        mem_has_selection = true;
        mem_scroll(c.how, c.position);
        EXPECT_EQ(mem_view_address, c.to) << "type " << int(c.type) << " from " << c.from << " how " << c.how;
        EXPECT_FALSE(mem_has_selection);
    }
    mem_set_type(MEM_VIEW_PHYSICAL);
    mem_view_address = 0x1FFFF8;
    // The division rounds down: 1FFFF8h / 1024 is just under 2048, giving 2047.
    EXPECT_EQ(mem_scroll_position(), 2047u);
    mem_set_type(MEM_VIEW_VRAM);
    mem_view_address = 0x1000;
    EXPECT_EQ(mem_scroll_position(), 0x200u);
}

TEST_F(MemoryViewTest, TypeChangeClearsSelectionAndKeepsAnAddressThatFits) {
    mem_set_type(MEM_VIEW_PHYSICAL);
    mem_view_address = 0x1F0000;
    mem_has_selection = true;
    mem_set_type(MEM_VIEW_BRAM);
    // An address outside the new space goes to 0 and is not wrapped; 3000h fits the 16 KB of video
    // RAM below and stays.
    EXPECT_EQ(mem_view_address, 0u) << "1F0000h lies outside BRAM";
    EXPECT_FALSE(mem_has_selection);
    EXPECT_EQ(mem_type, MEM_VIEW_BRAM);
    mem_view_address = 0x3000;
    mem_set_type(MEM_VIEW_VRAM);
    EXPECT_EQ(mem_view_address, 0x3000u);
    mem_set_type(MEM_VIEW_LOGICAL);
    EXPECT_EQ(mem_view_address, 0x3000u);
}

TEST_F(MemoryViewTest, IncAndDecInByteModeStayInTheView) {
    mem_set_type(MEM_VIEW_VRAM);
    mem_view_address = 0x3FF8;
    select(9, 0);  // 3FFFh
    VIDEO_RAM[0x3FFF] = 0xFF;
    // Byte mode wraps within the byte: FFh + 1 = 00h with no carry into a neighbour. Two steps
    // down then give FEh.
    mem_step_selected(+1);
    EXPECT_EQ(VIDEO_RAM[0x3FFF], 0x00);
    mem_step_selected(-1);
    mem_step_selected(-1);
    EXPECT_EQ(VIDEO_RAM[0x3FFF], 0xFE);
    mem_has_selection = false;
    mem_step_selected(+1);
    EXPECT_EQ(VIDEO_RAM[0x3FFF], 0xFE) << "nothing without a selection";
}

TEST_F(MemoryViewTest, WordModeIncIsALogicalCpuStoreAcrossTheByteBoundary) {
    // 12FFh is ROM: the store lands in DUMMY_MEM, like a program's, with the message.
    EXTERNAL_ROM[0x12FF] = 0x01;
    EXTERNAL_ROM[0x1300] = 0xFF;
    mem_word_mode = true;
    mem_view_address = 0x12F8;
    select(9, 0);  // 12FFh
    mbox_wrrom = true;
    // The word is read high byte first, 01FFh, and 01FFh + 1 = 0200h. Its two bytes are stored
    // separately, so each raises its own message with the logical and the physical address.
    mem_step_selected(+1);
    EXPECT_EQ(DUMMY_MEM[0x2FF], 0x02) << "high byte at 12FFh";
    EXPECT_EQ(DUMMY_MEM[0x300], 0x00) << "low byte at 1300h";
    EXPECT_EQ(EXTERNAL_ROM[0x12FF], 0x01) << "ROM itself unchanged";
    ASSERT_EQ(fake.boxes.size(), 2u) << "one write-to-ROM message per byte";
    EXPECT_EQ(fake.boxes[0].text, "Write to ROM address: 12FFh (0012FFh)");
    EXPECT_EQ(fake.boxes[1].text, "Write to ROM address: 1300h (001300h)");
    mbox_wrrom = false;

    // The physical view's Word mode still uses the logical address.
    mem_set_type(MEM_VIEW_PHYSICAL);
    mem_view_address = 0xE0F8;
    select(9, 0);  // E0FFh
    EXTERNAL_RAM[0x00FF] = 0x12;
    EXTERNAL_RAM[0x0100] = 0x00;
    // Hits when FFh is written at E100h, which is the low byte of 1200h - 1 = 11FFh.
    add_breakpoint(0xE100, BP_WRITE_MEM, 0xFF, false);
    mem_step_selected(-1);
    EXPECT_EQ(EXTERNAL_RAM[0x00FF], 0x11);
    EXPECT_EQ(EXTERNAL_RAM[0x0100], 0xFF);
    EXPECT_EQ(EXTERNAL_ROM[0xE0FF], 0xFF) << "the physical byte untouched";
    EXPECT_TRUE(break_flag) << "the CPU write path's breakpoint test";
}

TEST_F(MemoryViewTest, WordModeIncWritesTheBramBankRegister) {
    bram_enabled = true;
    write_reg(MMU1, 0xFE);  // 2000h-3FFFh show BRAM_OTHER, bank register at 2009h
    BRAM_OTHER[8] = 0x00;
    BRAM_OTHER[9] = 0x02;
    mem_word_mode = true;
    mem_view_address = 0x2008;
    // The word at 2008h is 0002h. Adding 1 stores its low byte 03h at 2009h, and that store
    // switches the bank as a program's would.
    select(2, 0);  // 2008h
    mem_step_selected(+1);
    EXPECT_EQ(BRAM_OTHER[9], 0x03);
    EXPECT_EQ(bram_bank, 3);
}

TEST_F(MemoryViewTest, WatchAndAddBreakpointFollowTheView) {
    struct Case {
        uint8_t type;
        uint32_t view;
        uint8_t watch_type;
        uint32_t watch_address;
        CondBpKind kind;
        const char* box;
        const char* phys_box;
    };
    // The last column is filled where a physical address applies: 2000h, banked through MMU1 = 3,
    // gives 006000h, while E000h is RAM and leaves it empty.
    const Case cases[] = {
        {MEM_VIEW_LOGICAL, 0x2000, WATCH_LOGICAL, 0x2000, COND_MEMORY, "2000", "006000"},
        {MEM_VIEW_LOGICAL, 0xE000, WATCH_LOGICAL, 0xE000, COND_MEMORY, "E000", ""},
        {MEM_VIEW_PHYSICAL, 0x1FFFF8, WATCH_PHYSICAL, 0x1FFFF8, COND_PHYS_MEM, "1FFFF8", "1FFFF8"},
        {MEM_VIEW_VRAM, 0x3FF8, WATCH_VRAM, 0x3FF8, COND_VRAM, "3FF8", ""},
        {MEM_VIEW_BRAM, 0x1FFF8, WATCH_BRAM, 0x1FFF8, COND_BRAM, "01FFF8", ""},
    };
    write_reg(MMU1, 3);
    for (const Case& c : cases) {
        mem_set_type(c.type);
        mem_view_address = c.view;
        // Emptied for each case so that the new watch is entry 0.
        watch_count = 0;
        // Has to follow mem_set_type, which clears the selection.
        select(2, 0);
        mem_watch_selected();
        ASSERT_EQ(watch_count, 1) << c.type;
        EXPECT_EQ(watches[0].type, c.watch_type);
        EXPECT_EQ(watches[0].address, c.watch_address);
        CondBpRequest request;
        ASSERT_TRUE(mem_bp_request(&request));
        EXPECT_EQ(request.kind, c.kind);
        EXPECT_STREQ(request.boxes[c.kind], c.box);
        EXPECT_STREQ(request.boxes[COND_PHYS_MEM], c.phys_box);
    }
    mem_word_mode = true;
    watch_count = 0;
    mem_watch_selected();
    EXPECT_EQ(watch_count, 0) << "Watch is for Byte mode only";
    mem_has_selection = false;
    // A breakpoint request fails without a selection. Word mode, still on here, does not block it,
    // as the request further down succeeds.
    CondBpRequest request;
    EXPECT_FALSE(mem_bp_request(&request));
    hex_display = false;
    mem_set_type(MEM_VIEW_LOGICAL);
    mem_view_address = 0x2000;
    select(2, 0);
    ASSERT_TRUE(mem_bp_request(&request));
    EXPECT_STREQ(request.boxes[COND_MEMORY], "08192");
    EXPECT_STREQ(request.boxes[COND_PHYS_MEM], "0024576");
}

}  // namespace
