/*
 * Checks how 16-bit CPU addresses reach the memory regions through two tables of sixteen 4 KB
 * pages, one for reading and one for writing. Writes to the MMU registers choose 8 KB banks and
 * update both tables, and the tests then look at table pointers or at bytes read back. With BRAM
 * enabled, banks FEh and FFh show BRAM_OTHER and the current BRAM bank instead of ROM, and a write
 * to offset 9 of bank FEh selects that bank. Physical accesses follow the BRAM flag directly,
 * while the page tables keep their old pointers until they are mapped again.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/machine.h"
#include "core/registers.h"
#include "machine_fixture.h"

namespace {

class MemoryTest : public MachineTest {
protected:
    // Marks every 8 KB physical bank with its bank number in its first byte and a
    // distinct byte at offset 1000h, so a window's bank can be read back.
    void mark_banks() {
        for (uint32_t b = 0; b < 256; ++b) {
            EXTERNAL_ROM[b * 8192] = static_cast<uint8_t>(b);
            // The XOR makes the two halves of a bank differ: bank 3 reads 03h at its start and 59h
            // at offset 1000h.
            EXTERNAL_ROM[b * 8192 + 0x1000] = static_cast<uint8_t>(b ^ 0x5A);
        }
    }
    // The flag alone does not change the page tables, so the remap must follow it for windows that
    // already select FEh or FFh.
    void enable_bram() {
        bram_enabled = true;
        remap_bram();
    }
};

TEST_F(MemoryTest, RegionsStartWithTheirFillPatterns) {
    struct Fill {
        const char* name;
        const uint8_t* region;
        std::size_t size;
        uint8_t value;
    };
    const Fill fills[] = {
        {"PCX_BUF", PCX_BUF, PCX_BUF_SIZE, 0x00},
        {"INTERNAL_RAM", INTERNAL_RAM, INTERNAL_RAM_SIZE, 0x00}, {"EXTERNAL_RAM", EXTERNAL_RAM, EXTERNAL_RAM_SIZE, 0x00},
        {"EXTERNAL_ROM", EXTERNAL_ROM, EXTERNAL_ROM_SIZE, 0xFF}, {"BRAM_OTHER", BRAM_OTHER, BRAM_OTHER_SIZE, 0x78},
        {"VIDEO_RAM", VIDEO_RAM, VIDEO_RAM_SIZE, 0x00},   {"DUMMY_MEM", DUMMY_MEM, DUMMY_MEM_SIZE, 0x00},
    };
    for (const Fill& f : fills) {
        SCOPED_TRACE(f.name);
        ASSERT_NE(f.region, nullptr);
        for (std::size_t i = 0; i < f.size; ++i) ASSERT_EQ(f.region[i], f.value) << i;
    }
    // Each BRAM bank is filled with its own number, which lets the later tests tell from a single
    // byte which bank a window shows.
    for (std::size_t i = 0; i < BRAM_SIZE; ++i) ASSERT_EQ(BRAM[i], i / 8192) << i;
    ASSERT_NE(SYMBOL_MEM, nullptr);
    for (std::size_t i = 0; i < SYMBOL_RECORD_SIZE * symbol_capacity; ++i) ASSERT_EQ(SYMBOL_MEM[i], 0) << i;
    EXPECT_EQ(reg_file, REG_FILE);
}

TEST_F(MemoryTest, FreeingTwiceIsSafeAndClearsEveryPointer) {
    free_machine_memory();
    // The second call runs with the pointers already cleared and must cope with that.
    free_machine_memory();
    EXPECT_EQ(EXTERNAL_ROM, nullptr);
    EXPECT_EQ(SYMBOL_MEM, nullptr);
    EXPECT_EQ(reg_file, nullptr);
    EXPECT_FALSE(machine_memory_ready());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(read_pages[i], nullptr);
    // Memory is allocated again so that the fixture ends with a machine that has its regions, and
    // success must not raise the quit flag.
    alloc_machine_memory();
    EXPECT_TRUE(machine_memory_ready());
    EXPECT_FALSE(quit_requested);
}

TEST_F(MemoryTest, PageTablesAfterResetShowBankZero) {
    EXPECT_EQ(read_pages[0], INTERNAL_RAM);
    EXPECT_EQ(write_pages[0], INTERNAL_RAM);
    EXPECT_EQ(read_pages[1], EXTERNAL_ROM + 0x1000);
    // MMU n owns the pages 2n and 2n + 1, so MMU1 covers 2000h to 3FFFh and MMU4 ends at 9FFFh.
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(read_pages[2 * n], EXTERNAL_ROM) << n;
        EXPECT_EQ(read_pages[2 * n + 1], EXTERNAL_ROM + 0x1000) << n;
    }
    // Writes to ROM pages go to a spare 4 KB, so cpu_write needs no check for read-only memory.
    for (int i = 1; i <= 13; ++i) EXPECT_EQ(write_pages[i], DUMMY_MEM) << i;
    for (int i = 10; i <= 13; ++i) EXPECT_EQ(read_pages[i], DUMMY_MEM) << i;
    EXPECT_EQ(read_pages[14], EXTERNAL_RAM);
    EXPECT_EQ(read_pages[15], EXTERNAL_RAM + 0x1000);
    EXPECT_EQ(write_pages[15], EXTERNAL_RAM + 0x1000);

    mark_banks();
    EXPECT_EQ(cpu_read(0x1000), 0x00 ^ 0x5A);  // physical 1000h
    EXPECT_EQ(cpu_read(0x2000), 0x00);         // physical 0000h
}

TEST_F(MemoryTest, MmuWritesSelectBanks) {
    mark_banks();
    write_reg(MMU0, 3);
    write_reg(MMU1, 0x10);
    write_reg(MMU4, 0xFF);
    EXPECT_EQ(cpu_read(0x1000), 3 ^ 0x5A);  // MMU0 maps the upper half of its bank
    EXPECT_EQ(cpu_read(0x2000), 0x10);
    EXPECT_EQ(cpu_read(0x3000), 0x10 ^ 0x5A);
    EXPECT_EQ(cpu_read(0x8000), 0xFF);
    EXPECT_EQ(cpu_read(0x4000), 0x00);  // MMU2 untouched
}

TEST_F(MemoryTest, RomWriteLandsInDummyMemoryAndShowsInTheUnmappedPages) {
    const uint8_t before = EXTERNAL_ROM[0x1234];
    cpu_write(0x1234, 0xA5);
    EXPECT_EQ(cpu_read(0x1234), before);
    EXPECT_EQ(EXTERNAL_ROM[0x1234], before);
    // Only the offset within the page counts: 1234h is written at offset 234h of the spare page,
    // and A000h to DFFFh read that same page.
    for (uint16_t a : {0xA234, 0xB234, 0xC234, 0xD234}) EXPECT_EQ(cpu_read(a), 0xA5) << std::hex << a;
    cpu_write(0xC000, 0x11);  // the unmapped pages share the same 4 KB
    EXPECT_EQ(cpu_read(0xA000), 0x11);
}

TEST_F(MemoryTest, RamPagesAreWritable) {
    cpu_write(0x0123, 0x42);
    cpu_write(0xFFFF, 0x43);
    EXPECT_EQ(INTERNAL_RAM[0x123], 0x42);
    // FFFFh is the last byte of page 15, which starts at offset 1000h of the external RAM, hence
    // 1FFFh.
    EXPECT_EQ(EXTERNAL_RAM[0x1FFF], 0x43);
    cpu_write_word(0xE000, 0x1234);
    EXPECT_EQ(EXTERNAL_RAM[0], 0x12);  // big-endian
    EXPECT_EQ(cpu_read_word(0xE000), 0x1234);
}

TEST_F(MemoryTest, BramWindowsAndTheBankRegister) {
    enable_bram();
    write_reg(MMU1, 0xFE);
    EXPECT_EQ(read_pages[2], BRAM_OTHER);
    EXPECT_EQ(write_pages[3], BRAM_OTHER + 0x1000);
    EXPECT_EQ(cpu_read(0x2000), 0x78);
    write_reg(MMU2, 0xFF);
    EXPECT_EQ(cpu_read(0x4000), 0x00);  // bank 0 of BRAM
    write_reg(MMU3, 0xFF);

    // MMU1 holds FEh, so 2009h is offset 9 of that bank. The write is stored as a byte and also
    // moves both windows that show bank FFh, without a new MMU write.
    cpu_write(0x2009, 5);  // the bank register
    EXPECT_EQ(bram_bank, 5);
    EXPECT_EQ(BRAM_OTHER[9], 5);
    EXPECT_EQ(cpu_read(0x4000), 5);
    EXPECT_EQ(cpu_read(0x7FFF), 5);
    EXPECT_EQ(read_pages[5], BRAM + 5 * 8192 + 0x1000);

    cpu_write(0x2009, 0x25);  // only the low 4 bits count
    EXPECT_EQ(bram_bank, 5);

    cpu_write(0x4010, 0x99);  // BRAM is writable through its window
    EXPECT_EQ(BRAM[5 * 8192 + 0x10], 0x99);
    // Page 3 is the second half of the bank, so this is offset 1009h and not the register.
    cpu_write(0x3009, 7);  // offset 9 of the second half of bank FEh is plain memory
    EXPECT_EQ(bram_bank, 5);
}

TEST_F(MemoryTest, BramOffShowsPlainRom) {
    write_reg(MMU1, 0xFF);
    EXPECT_EQ(cpu_read(0x2000), 0xFF);
    // The write goes to the spare page, so the ROM fill value is read again.
    cpu_write(0x2000, 0x12);
    EXPECT_EQ(cpu_read(0x2000), 0xFF);
    // Turning BRAM off later leaves a window showing BRAM until its MMU is written again.
    enable_bram();
    write_reg(MMU1, 0xFF);
    bram_enabled = false;
    EXPECT_EQ(read_pages[2], BRAM);
    write_reg(MMU1, 0xFF);
    // Bank FFh starts at 255 x 2000h = 1FE000h in ROM.
    EXPECT_EQ(read_pages[2], EXTERNAL_ROM + 0x1FE000);
}

TEST_F(MemoryTest, MmuZeroNeverShowsBram) {
    enable_bram();
    write_reg(MMU0, 0xFF);
    // Even an explicit remap must leave page 1 on ROM; it shows the upper half of bank FFh, at
    // 1FF000h.
    remap_bram();
    EXPECT_EQ(read_pages[1], EXTERNAL_ROM + 0x1FF000);
}

TEST_F(MemoryTest, LogicalToPhysical) {
    write_reg(MMU0, 3);
    write_reg(MMU1, 1);
    write_reg(MMU4, 0xFF);
    struct Case {
        uint16_t logical;
        int32_t physical;
    };
    // The result is the bank times 2000h plus the low 13 bits of the address: for 1000h with bank
    // 3 that is 6000h + 1000h = 7000h. Addresses outside the five MMU windows, RAM included, give
    // -1.
    const Case cases[] = {
        {0x0FFF, -1},     {0x1000, 0x7000},   {0x1FFF, 0x7FFF}, {0x2000, 0x2000}, {0x3FFF, 0x3FFF},
        {0x4000, 0x0000}, {0x9FFF, 0x1FFFFF}, {0xA000, -1},     {0xE000, -1},     {0xFFFF, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(logical_to_physical(c.logical), c.physical) << std::hex << c.logical;
    enable_bram();
    write_reg(MMU4, 0xFF);
    EXPECT_EQ(logical_to_physical(0x8000), 0x1FE000);  // the BRAM windows are ignored
}

TEST_F(MemoryTest, PhysicalAccessWithAndWithoutBram) {
    write_physical(0x1FE000, 0x33);
    EXPECT_EQ(EXTERNAL_ROM[0x1FE000], 0x33);
    EXPECT_EQ(read_physical(0x1FE000), 0x33);
    EXPECT_EQ(read_physical(0x12345), 0xFF);

    // No remap is needed here, because physical accesses test the flag on each call. The 33h
    // written before is still in ROM but hidden, so BRAM bank 0 answers with 00h.
    bram_enabled = true;
    EXPECT_EQ(read_physical(0x1FE000), 0x00);  // BRAM bank 0
    EXPECT_EQ(read_physical(0x1FC000), 0x78);
    write_physical(0x1FC009, 0x2A);
    // The low 4 bits of 2Ah select bank 0Ah, while the stored byte keeps all 8 bits.
    EXPECT_EQ(bram_bank, 0x0A);
    EXPECT_EQ(BRAM_OTHER[9], 0x2A);
    EXPECT_EQ(read_physical(0x1FFFFF), 0x0A);
    write_physical(0x1FE001, 0x44);
    EXPECT_EQ(BRAM[0x0A * 8192 + 1], 0x44);
    write_physical(0x1FD000, 0x55);
    EXPECT_EQ(BRAM_OTHER[0x1000], 0x55);
    EXPECT_EQ(read_physical(0x1FC000 + 0x2000 * 0), 0x78);
    // The write to 1FE001h went to BRAM only, so the ROM below keeps its fill value.
    EXPECT_EQ(EXTERNAL_ROM[0x1FE001], 0xFF);
}

TEST_F(MemoryTest, PhysicalBankRegisterWriteMovesBramWindows) {
    enable_bram();
    write_reg(MMU2, 0xFF);
    write_physical(0x1FC009, 3);
    // The window at 4000h follows although MMU2 was not written again, so the physical route has
    // to update the page tables as well.
    EXPECT_EQ(cpu_read(0x4000), 3);
}

TEST_F(MemoryTest, ResetKeepsMemoryAndBramState) {
    EXTERNAL_RAM[5] = 0x12;
    INTERNAL_RAM[0x200] = 0x34;
    bram_enabled = true;
    bram_bank = 9;
    machine_reset();
    EXPECT_EQ(EXTERNAL_RAM[5], 0x12);
    EXPECT_EQ(INTERNAL_RAM[0x200], 0x34);
    EXPECT_TRUE(bram_enabled);
    EXPECT_EQ(bram_bank, 9);
}

TEST_F(MemoryTest, SymbolMemoryResizes) {
    EXPECT_EQ(symbol_capacity, 18000u);
    // A nonzero byte is left in the old block, so the zeros read after the resize show that old
    // contents are not carried over.
    SYMBOL_MEM[0] = 1;
    ASSERT_TRUE(resize_symbol_memory(10));
    EXPECT_EQ(symbol_capacity, 10u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(SYMBOL_MEM[i], 0);
    // The starting capacity is put back for whatever runs next.
    ASSERT_TRUE(resize_symbol_memory(18000));
}

// The name table needs no machine memory, so this test does without the fixture. An empty string
// marks an index without a name.
TEST(RegisterNames, TableMatchesTheConsoleNames) {
    struct Case {
        int index;
        const char* name;
    };
    const Case cases[] = {
        {0x00, "R00"},  {0x0F, "R15"},   {0x10, "IE0"},    {0x17, "P3"},     {0x18, ""},      {0x19, "SYS"},
        {0x1B, ""},     {0x1F, "PS1"},   {0x23, "P3C"},    {0x28, "MMU4"},   {0x29, ""},      {0x2B, "UARTT"},
        {0x2E, "UARTC"}, {0x2F, ""},     {0x32, "LCV"},    {0x33, ""},       {0x3B, "DMPL"},  {0x3D, "DMVP"},
        {0x3E, ""},     {0x40, "SGC"},   {0x41, ""},       {0x4E, "SGDA"},   {0x4F, ""},      {0x54, "CLKT"},
        {0x55, ""},     {0x5D, ""},      {0x5E, "WDT"},    {0x5F, "WDTC"},   {0x60, "SG0W0"}, {0x6F, "SG0W15"},
        {0x70, "SG1W0"}, {0x7F, "SG1W15"},
    };
    for (const Case& c : cases) EXPECT_STREQ(register_names[c.index], c.name) << std::hex << c.index;
    int named = 0;
    for (const auto& name : register_names) named += name[0] != 0;
    // The groups add up to 106 names. The total catches a missing or extra name at an index that
    // the cases above do not list.
    EXPECT_EQ(named, 16 + 4 + 4 + 6 + 4 + 5 + 4 + 3 + 10 + 11 + 5 + 2 + 32);
}

}  // namespace
