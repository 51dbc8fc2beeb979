// The symbol table in SYMBOL_MEM and the symbol-file reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "core/host.h"
#include "core/machine.h"
#include "debugger/symbols.h"
#include "machine_fixture.h"

namespace {

SymbolRecord record(uint8_t bank, uint16_t address, const char* name) {
    // Zeroed first, and at most SYMBOL_NAME_SIZE - 1 characters are copied, so the name always
    // ends in a zero byte.
    SymbolRecord r{};
    r.bank = bank;
    r.address = address;
    std::memcpy(r.name, name, std::min(std::strlen(name), std::size_t{SYMBOL_NAME_SIZE - 1}));
    return r;
}

// Turns a failed lookup into a fixed text, so that hits and misses can be compared in the same
// way.
std::string find(uint32_t key) {
    char name[SYMBOL_NAME_SIZE];
    return find_symbol(key, name) ? std::string(name) : std::string("<none>");
}

class SymbolTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // Lookups find nothing while this is off.
        use_symbols = true;
        path = ::testing::TempDir() + "zentrix_symbols_test.sym";
    }
    void TearDown() override { std::remove(path.c_str()); }

    void write(const std::string& text) {
        // Binary mode keeps the line ends as written, and they count towards the 26 characters of
        // a column.
        std::ofstream f(path, std::ios::binary);
        f << text;
    }

    // A 26-character column.
    static std::string column(const std::string& text) { return text + std::string(26 - text.size(), ' '); }
    // The name of a column padded with blanks: its characters up to character 24.
    static std::string padded(const std::string& name, std::size_t start = 9) {
        // The name field runs from character `start` to 24. "PlayerInit" starting at 9 gets 25 - 9
        // - 10 = 6 blanks, 16 characters in all; a name that starts at 11 has only 14 left.
        return name + std::string(25 - start - name.size(), ' ');
    }

    std::string path;
};

TEST_F(SymbolTest, HomeSlotOfKey1000hIs35WithTheDefaultSize) {
    // A slot covers a range of keys: the 200000h possible keys divided by the capacity, rounded
    // up. Here 1000h / 117 = 35.
    EXPECT_EQ(symbol_bucket_width(), 117u);
    EXPECT_EQ(symbol_home_slot(0x1000), 35u);
    ASSERT_TRUE(insert_symbol(record(0, 0x1000, "Reset")));
    // In a stored record the bank is at byte 2 and the name starts at byte 3.
    const uint8_t* slot = SYMBOL_MEM + 35 * SYMBOL_RECORD_SIZE;
    EXPECT_STREQ(reinterpret_cast<const char*>(slot + 3), "Reset");
    EXPECT_EQ(slot[2], 0);
    EXPECT_EQ(find(0x1000), "Reset");
}

TEST_F(SymbolTest, KeysAreBankTimes2000hPlusTheLow13AddressBits) {
    // 3 * 2000h + 1A2Ch = 7A2Ch. In the next record FA2Dh is first reduced to 1A2Dh, which gives
    // 7A2Dh.
    ASSERT_TRUE(insert_symbol(record(3, 0x1A2C, "PlayerInit")));
    ASSERT_TRUE(insert_symbol(record(3, 0xFA2D, "HighBitsDropped")));
    EXPECT_EQ(find(0x7A2C), "PlayerInit");
    EXPECT_EQ(find(0x7A2D), "HighBitsDropped");
    EXPECT_EQ(find(0x1A2C), "<none>");
}

TEST_F(SymbolTest, SwitchedOffSymbolsFindNothing) {
    ASSERT_TRUE(insert_symbol(record(0, 0x0100, "Name")));
    // The switch affects the lookup only; the table keeps its records, as the second search shows.
    use_symbols = false;
    EXPECT_EQ(find(0x0100), "<none>");
    use_symbols = true;
    EXPECT_EQ(find(0x0100), "Name");
}

TEST_F(SymbolTest, AKeyBeyondThePhysicalSpaceIsReported) {
    // The highest key is FFh * 2000h + 1FFFh = 1FFFFFh, so this is the first one out of range.
    EXPECT_EQ(find(0x200000), "<none>");
    ASSERT_EQ(fake.boxes.size(), 1u);
    // The last number is the slot the key would have had: 200000h / 117 = 17924.
    EXPECT_EQ(fake.boxes[0].text, "Illegal addr\ndwAddr=200000h\ndw32=17924");
    EXPECT_EQ(fake.boxes[0].caption, "find_symbol");
    EXPECT_EQ(fake.boxes[0].style, BOX_OK | BOX_EXCLAMATION);
}

TEST_F(SymbolTest, DuplicatesAreStoredAndTheFirstIsFound) {
    ASSERT_TRUE(insert_symbol(record(1, 0x0010, "First")));
    // The second record goes to the next free slot, and a search starting at the home slot meets
    // the first one before it.
    ASSERT_TRUE(insert_symbol(record(1, 0x0010, "Second")));
    EXPECT_EQ(find(0x2010), "First");
}

TEST_F(SymbolTest, ProbingWrapsAndAFullTableRefusesTheRecord) {
    symbol_capacity = 4;  // W = 80000h: the key's top two bits are its home slot
    ASSERT_TRUE(insert_symbol(record(0xFF, 0x1FFF, "Top")));  // slot 3
    ASSERT_TRUE(insert_symbol(record(0xFF, 0x1FFE, "Wraps")));  // slot 3 taken: slot 0
    EXPECT_STREQ(reinterpret_cast<const char*>(SYMBOL_MEM + 3), "Wraps");
    // Key 0 belongs in slot 0, which "Wraps" has taken, so it goes to slot 1. "Mid" has key 80000h
    // and home slot 1, so it is pushed on to slot 2 and the table is full.
    ASSERT_TRUE(insert_symbol(record(0, 0x0000, "Low")));
    ASSERT_TRUE(insert_symbol(record(0x40, 0x0000, "Mid")));
    EXPECT_FALSE(insert_symbol(record(0x80, 0x0000, "NoRoom")));
    EXPECT_EQ(find(0x1FFFFE), "Wraps");
    EXPECT_EQ(find(0x080000), "Mid");
    EXPECT_EQ(find(0x100000), "<none>") << "a full table is searched N slots, not forever";
}

TEST_F(SymbolTest, TheTableFollowsTheConfiguredCapacity) {
    symbol_capacity = 5000;
    ASSERT_TRUE(insert_symbol(record(0, 0x1000, "Reset")));
    // 200000h / 5000 is 419.4, rounded up to 420, and 1000h / 420 gives slot 9.
    EXPECT_EQ(symbol_bucket_width(), 420u);
    EXPECT_EQ(symbol_home_slot(0x1000), 9u);
    EXPECT_STREQ(reinterpret_cast<const char*>(SYMBOL_MEM + 9 * SYMBOL_RECORD_SIZE + 3), "Reset");
}

TEST_F(SymbolTest, NamesAreAtMostSixteenCharacters) {
    ASSERT_TRUE(insert_symbol(record(0, 0x0200, "ABCDEFGHIJKLMNOP")));
    EXPECT_EQ(find(0x0200), "ABCDEFGHIJKLMNOP");
}

TEST_F(SymbolTest, SymbolFileColumns) {
    // Each 26-character column holds a hexadecimal address, a colon, the bank and a name. A column
    // without a colon is skipped without losing the one after it, and a remainder shorter than 26
    // characters is dropped.
    write(column("1A2C:003 PlayerInit") + column("0010:000   Indented") + column("0020:000 Trailing") + "\n" +
          column("NOCOLON   Skipped") + column("0030:001 SecondColumn") + "\n" +
          "0040:000 ABCDEFGHIJKLMNOPQRSTUVWXYZ\n" +
          "0050:000 TooShort\n" +                           // fewer than 26 characters with the line end
          column("0060:000 Exactly").substr(0, 25) + "\n" +  // 25 characters and the line end: 26
          column("0070:000 Last") + "0080:000 Short\r\n");
    ASSERT_TRUE(load_symbol_file(path.c_str()));
    EXPECT_EQ(find(0x7A2C), padded("PlayerInit")) << "trailing blanks stay part of the name";
    EXPECT_EQ(find(0x0010), padded("Indented", 11));
    EXPECT_EQ(find(0x0020), padded("Trailing"));
    EXPECT_EQ(find(0x2030), padded("SecondColumn"));
    // Characters 9-24 hold sixteen letters, so the name is cut after P.
    EXPECT_EQ(find(0x0040), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(find(0x0050), "<none>");
    EXPECT_EQ(find(0x0060), padded("Exactly"));
    EXPECT_EQ(find(0x0070), padded("Last"));
    EXPECT_EQ(find(0x0080), "<none>");
}

// A name asked for finds its record, by its first 16 characters and without the blanks
// a left-aligned column leaves after it.
TEST_F(SymbolTest, ANameFindsItsRecord) {
    write(column("1A2C:003 PlayerInit") + column("0010:000 ABCDEFGHIJKLMNOP") + column("4000:007 Player") + "\n");
    ASSERT_TRUE(load_symbol_file(path.c_str()));
    use_symbols = false;  // the names are found whether or not the disassembly shows them
    SymbolRecord r{};
    ASSERT_TRUE(find_symbol_by_name("PlayerInit", &r));
    EXPECT_EQ(r.address, 0x1A2C);
    EXPECT_EQ(r.bank, 3);
    EXPECT_EQ(symbol_key(r), 0x7A2Cu);
    ASSERT_TRUE(find_symbol_by_name("Player", &r));
    EXPECT_EQ(r.address, 0x4000);
    ASSERT_TRUE(find_symbol_by_name("ABCDEFGHIJKLMNOPQRS", &r)) << "a longer name by its first 16 characters";
    EXPECT_EQ(r.address, 0x0010);
    EXPECT_FALSE(find_symbol_by_name("Play", &r));
    EXPECT_FALSE(find_symbol_by_name("playerinit", &r)) << "names are compared as written";
    EXPECT_FALSE(find_symbol_by_name("", &r));
}

TEST_F(SymbolTest, LoadingClearsTheTableFirst) {
    ASSERT_TRUE(insert_symbol(record(0, 0x0300, "Old")));
    write(column("0310:000 New") + "\n");
    ASSERT_TRUE(load_symbol_file(path.c_str()));
    EXPECT_EQ(find(0x0300), "<none>");
    EXPECT_EQ(find(0x0310), padded("New"));
}

TEST_F(SymbolTest, AFullTableStopsTheLoadAndKeepsWhatWasInserted) {
    // All three keys have home slot 0. The first two take slots 0 and 1, and the third finds no
    // room, which ends the load with false.
    symbol_capacity = 2;
    write(column("0001:000 One") + column("0002:000 Two") + column("0003:000 Three") + "\n");
    EXPECT_FALSE(load_symbol_file(path.c_str()));
    EXPECT_EQ(find(0x0001), padded("One"));
    EXPECT_EQ(find(0x0002), padded("Two"));
}

TEST_F(SymbolTest, AMissingFileIsReportedOnTheStandardStreams) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(load_symbol_file("no_such_file.sym"));
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "\nFile no_such_file.sym not present\n");
    // Only the start is compared, because the rest of the message can differ between systems.
    EXPECT_EQ(err.rfind("Error:: ", 0), 0u);
}

}  // namespace
