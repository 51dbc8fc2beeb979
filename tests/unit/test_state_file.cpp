// State files: the byte layout of both versions, the name rule, the register replay
// on load, BRAM handling and the files that must be refused without changing anything.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <iterator>
#include <string>
#include <vector>

#include "core/loop.h"
#include "core/registers.h"
#include "core/state_file.h"
#include "cpu/cpu.h"
#include "machine_fixture.h"
#include "temp_dir.h"
#include "sound/sound.h"
#include "video/lcd.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a temporary working directory, so that states can be saved and loaded under
// short bare names.
class StateFileTest : public MachineTest {
protected:
    std::unique_ptr<TempCurrentDirectory> dir;

    void SetUp() override {
        MachineTest::SetUp();
        dir = std::make_unique<TempCurrentDirectory>("zentrix_state_");
    }
    void TearDown() override { dir.reset(); }

    // Reads raw bytes without skipping white space; a file that cannot be opened gives an empty
    // vector.
    static std::vector<uint8_t> read_file(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    static void write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream out(name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Saves under `name` (which gets ".zxs") and returns the file's bytes.
    static std::vector<uint8_t> save(const char* name = "s") {
        // save_state rewrites the name in place, so it needs a writable buffer with room for the
        // extension. The file is then read under the rewritten name.
        char buffer[500];
        std::snprintf(buffer, sizeof buffer, "%s", name);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return one.
        EXPECT_TRUE(save_state(buffer, sizeof buffer));
        return read_file(buffer);
    }
};

// ---- Layout ----

TEST_F(StateFileTest, V00LayoutAtItsOffsets) {
    // The two bytes of each word differ, so the checks below also fix the byte order: 0123h is
    // stored as 23h, 01h.
    cycle_counter = 0x0123;
    line_count = 0x00F5;
    pc = 0x1234;
    reg_file[0x40] = 0x81;
    reg_file[0x7F] = 0x7E;
    INTERNAL_RAM[0] = 0xA0;
    INTERNAL_RAM[0x3FF] = 0xA1;
    INTERNAL_RAM[0x400] = 0xA2;  // above the first 1 KB: not stored
    EXTERNAL_RAM[0] = 0xB0;
    EXTERNAL_RAM[8191] = 0xB1;

    const std::vector<uint8_t> f = save();
    // 17 bytes of magic and three 2-byte words make 23; 128 registers bring it to 151, 1024 bytes
    // of internal RAM to 1175, and 8192 bytes of external RAM to 9367.
    ASSERT_EQ(f.size(), 9367u);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 17), "Zentrix Save V00*");
    EXPECT_EQ(f[17], 0x23);
    EXPECT_EQ(f[18], 0x01);
    EXPECT_EQ(f[19], 0xF5);
    EXPECT_EQ(f[20], 0x00);
    EXPECT_EQ(f[21], 0x34);
    EXPECT_EQ(f[22], 0x12);
    EXPECT_EQ(f[23 + 0x40], 0x81);
    EXPECT_EQ(f[23 + 0x7F], 0x7E);
    EXPECT_EQ(f[151], 0xA0);
    EXPECT_EQ(f[1174], 0xA1);
    // External RAM follows straight after internal offset 3FFh, which shows that the A2h at 400h
    // was left out.
    EXPECT_EQ(f[1175], 0xB0);
    EXPECT_EQ(f[9366], 0xB1);
}

TEST_F(StateFileTest, V01AddsBankAndAllOfBram) {
    // This flag alone selects the version that is written: V01 when it is set, V00 otherwise.
    bram_enabled = true;
    bram_bank = 3;
    BRAM[BRAM_SIZE - 1] = 0x5A;
    const std::vector<uint8_t> f = save();
    // The 9367 bytes of the V00 layout, one bank byte and 16 banks of 8192 bytes: 9367 + 1 +
    // 131072 = 140440.
    ASSERT_EQ(f.size(), 140440u);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 17), "Zentrix Save V01*");
    EXPECT_EQ(f[9367], 0x03);
    EXPECT_EQ(f[9368], 0x00);             // bank 0 starts filled with 00h
    EXPECT_EQ(f[9368 + 5 * 8192], 0x05);  // bank 5 with 05h
    EXPECT_EQ(f[140439], 0x5A);
}

// ---- Name rule ----

TEST_F(StateFileTest, AnyExtensionBecomesZxs) {
    // The dot in the directory's name must not be taken for the start of an extension, or
    // "dir.old/game" would be cut to "dir".
    fs::create_directories("dir.old");
    struct Case { const char* name; const char* saved; };
    const Case cases[] = {
        {"game.bin", "game.zxs"},     {"game", "game.zxs"},
        {"a.b.c", "a.b.zxs"},         {"game.", "game.zxs"},
        {"dir.old/game", "dir.old/game.zxs"},
        {"dir.old\\game", "dir.old\\game.zxs"},  // a backslash separates as well
        {".x", ".zxs"},
    };
    // Only the last extension is replaced, an empty one after a final dot counts as one, and a
    // name that is all extension keeps just the new one.
    for (const Case& c : cases) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s", c.name);
        ASSERT_TRUE(save_state(buffer, sizeof buffer)) << c.name;
        EXPECT_STREQ(buffer, c.saved);
        EXPECT_TRUE(fs::exists(c.saved)) << c.saved;
    }
}

TEST_F(StateFileTest, NameBoundsKeepTheBuffer) {
    // 197 characters or more get no extension.
    std::string long_name(197, 'n');
    char buffer[500];
    // The old extension is cut before the length is judged: 197 characters remain, so nothing is
    // added. With 196 the name grows to exactly 200.
    std::snprintf(buffer, sizeof buffer, "%s.bin", long_name.c_str());
    ASSERT_TRUE(save_state(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), long_name);
    std::string shorter(196, 'm');
    std::snprintf(buffer, sizeof buffer, "%s", shorter.c_str());
    ASSERT_TRUE(save_state(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), shorter + ".zxs");

    // Capacity 8: "abcde.zxs" would not fit, so the cut name is used; nothing past it is written.
    char tight[16];
    // The fill marks the bytes beyond the stated capacity, so a write past it would show.
    std::memset(tight, 'G', sizeof tight);
    // Seven characters and the terminator fill the 8 bytes. After the cut, 5 + 4 + 1 = 10 bytes
    // would be needed for the full name.
    std::memcpy(tight, "abcde.f", 8);
    ASSERT_TRUE(save_state(tight, 8));
    EXPECT_STREQ(tight, "abcde");
    for (int i = 8; i < 16; ++i) EXPECT_EQ(tight[i], 'G');
    // Eight characters and the terminator use all 9 bytes before and after, so this is the
    // tightest case where the extension still fits.
    char exact[9] = "abcd.efg";
    ASSERT_TRUE(save_state(exact, sizeof exact));
    EXPECT_STREQ(exact, "abcd.zxs");

    // With no terminator inside the capacity there is no name to read, and the call must refuse
    // instead of reading on.
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_FALSE(save_state(unterminated, sizeof unterminated));
}

TEST_F(StateFileTest, SaveFailsWhenTheFileCannotBeMade) {
    // Saving does not create directories, so a missing parent makes the open fail.
    char buffer[64] = "missing_dir/state";
    EXPECT_FALSE(save_state(buffer, sizeof buffer));
}

// ---- Loading ----

TEST_F(StateFileTest, RoundTripRestoresPositionRegistersAndRam) {
    pc = 0x2345;
    cycle_counter = 77;
    line_count = 123;
    write_reg(SGDA, 0x40);
    INTERNAL_RAM[0x10] = 0x11;
    EXTERNAL_RAM[0x1000] = 0x22;
    save();

    // The reset and the two cleared bytes remove the saved values, so the matches below can only
    // come from the file.
    machine_reset();
    INTERNAL_RAM[0x10] = 0;
    EXTERNAL_RAM[0x1000] = 0;
    ASSERT_TRUE(load_state("s.zxs"));
    EXPECT_EQ(pc, 0x2345);
    EXPECT_EQ(cycle_counter, 77);
    EXPECT_EQ(line_count, 123);
    EXPECT_EQ(reg_file[SGDA], 0x40);
    EXPECT_EQ(INTERNAL_RAM[0x10], 0x11);
    EXPECT_EQ(EXTERNAL_RAM[0x1000], 0x22);
}

// The file holds register values but no page pointers. Loading has to replay the MMU registers as
// writes to get the mapping back; copying the bytes into reg_file would leave the old pages in
// place.
TEST_F(StateFileTest, ReplayRebuildsTheMmuWindows) {
    EXTERNAL_ROM[5 * 8192] = 0xC5;
    write_reg(MMU1, 0x05);
    save();
    machine_reset();
    // Makes sure the window really moved away, otherwise the last check would prove nothing.
    ASSERT_NE(cpu_read(0x2000), 0xC5);
    ASSERT_TRUE(load_state("s.zxs"));
    EXPECT_EQ(read_pages[2], EXTERNAL_ROM + 5 * 8192);
    EXPECT_EQ(cpu_read(0x2000), 0xC5);
}

// The sound registers also have to go through the write path on load, since that is what queues
// their events.
TEST_F(StateFileTest, ReplayQueuesTheSoundRegistersAtTheSavedTime) {
    write_reg(SGC, 0x88);
    write_reg(static_cast<uint8_t>(SG1W0 + 2), 0x8F);
    line_count = 10;
    cycle_counter = 5;
    save();
    machine_reset();
    sound_reset();  // empty queue
    ASSERT_TRUE(load_state("s.zxs"));
    bool sgc = false, wave = false;
    for (uint32_t i = 0; i < sound_queue_length(); ++i) {
        const sound_event e = sound_queue_entry(i);
        EXPECT_EQ(e.time, 10u * line_cycles + 5);
        // An event's index is the register's distance from SGC, which makes SGC itself 0. Other
        // replayed registers queue events too, so the loop looks for these two among them.
        if (e.index == 0x00 && e.value == 0x88) sgc = true;
        if (e.index == SG1W0 + 2 - SGC && e.value == 0x8F) wave = true;
    }
    EXPECT_TRUE(sgc);
    EXPECT_TRUE(wave);
}

TEST_F(StateFileTest, ReadOnlyUartRegistersComeBackAsSaved) {
    // Set directly in reg_file, as in the file they must come back without help from a register
    // write.
    reg_file[UARTS] = 0x42;
    reg_file[UARTR] = 0x99;
    save();
    reg_file[UARTS] = 0x00;
    reg_file[UARTR] = 0x00;
    ASSERT_TRUE(load_state("s.zxs"));
    EXPECT_EQ(reg_file[UARTS], 0x42);
    EXPECT_EQ(reg_file[UARTR], 0x99);
}

TEST_F(StateFileTest, ChangedGeometryResizesTheWindow) {
    for (uint8_t r : {LCH, LCV}) {
        // Starts the second register from the default geometry, so that the first one's change
        // does not count for it.
        machine_fixture_reset();
        write_reg(r, 0x20);
        save();
        machine_reset();
        fake_host_reset();
        ASSERT_TRUE(load_state("s.zxs"));
        // A value of 20h gives 200 in both cases: LCH sets the height here and LCV the width.
        EXPECT_EQ(r == LCH ? lcd_height : lcd_width, 200) << int(r);
        EXPECT_EQ(fake.count("size_main_window"), 1) << int(r);

        fake_host_reset();
        // The window is resized only on a real change, so loading the same state a second time
        // must not touch it.
        ASSERT_TRUE(load_state("s.zxs"));  // the same geometry again
        EXPECT_EQ(fake.count("size_main_window"), 0) << int(r);
    }
}

// A V00 file says nothing about BRAM, so the flag, the bank and the contents all stay as they are
// at the time of the load.
TEST_F(StateFileTest, V00LoadKeepsBramAsItWas) {
    save();  // BRAM disabled: V00
    bram_enabled = true;
    bram_bank = 7;
    BRAM[0] = 0xAA;
    ASSERT_TRUE(load_state("s.zxs"));
    EXPECT_TRUE(bram_enabled);
    EXPECT_EQ(bram_bank, 7);
    EXPECT_EQ(BRAM[0], 0xAA);
}

TEST_F(StateFileTest, V01LoadBringsBramBackIntoItsWindows) {
    bram_enabled = true;
    bram_bank = 3;
    // MMU value FFh selects the current BRAM bank and FEh selects BRAM_OTHER. The bank must be
    // known when the windows are rebuilt, or page 2 would point at bank 0 instead of BRAM + 24576.
    write_reg(MMU1, 0xFF);  // 2000h-3FFFh on the current BRAM bank
    write_reg(MMU2, 0xFE);  // 4000h-5FFFh on BRAM_OTHER
    BRAM[3 * 8192 + 1] = 0x33;
    save();

    machine_reset();
    bram_enabled = false;
    bram_bank = 0;
    BRAM[3 * 8192 + 1] = 0;
    ASSERT_TRUE(load_state("s.zxs"));
    EXPECT_TRUE(bram_enabled);
    EXPECT_EQ(bram_bank, 3);
    EXPECT_EQ(BRAM_OTHER[9], 3);
    EXPECT_EQ(read_pages[2], BRAM + 3 * 8192);
    EXPECT_EQ(read_pages[4], BRAM_OTHER);
    EXPECT_EQ(cpu_read(0x2001), 0x33);
}

TEST_F(StateFileTest, BankByteKeepsItsLowFourBits) {
    bram_enabled = true;
    std::vector<uint8_t> f = save();
    // F3h & 0Fh = 3 selects one of the 16 banks, while BRAM_OTHER[9] keeps the whole byte.
    f[9367] = 0xF3;
    write_file("bank.zxs", f);
    ASSERT_TRUE(load_state("bank.zxs"));
    EXPECT_EQ(bram_bank, 3);
    EXPECT_EQ(BRAM_OTHER[9], 0xF3);
}

// ---- Refused files ----

TEST_F(StateFileTest, RefusedFilesChangeNothing) {
    bram_enabled = true;
    std::vector<uint8_t> v01 = save();
    bram_enabled = false;
    std::vector<uint8_t> v00 = save("v00");
    std::vector<uint8_t> foreign = v00;
    // A full-length V00 state with another version in its magic, so only the magic can be the
    // reason to refuse it.
    std::memcpy(foreign.data(), "Zentrix Save V02*", 17);

    struct Case { const char* what; std::vector<uint8_t> bytes; };
    const Case cases[] = {
        {"foreign magic", foreign},
        {"empty", {}},
        {"magic only", std::vector<uint8_t>(v00.begin(), v00.begin() + 17)},
        {"V00 one byte short", std::vector<uint8_t>(v00.begin(), v00.end() - 1)},
        {"V01 one byte short", std::vector<uint8_t>(v01.begin(), v01.end() - 1)},
        {"V01 cut at its V00 size", std::vector<uint8_t>(v01.begin(), v01.begin() + 9367)},
        {"V01 cut inside its V00 part", std::vector<uint8_t>(v01.begin(), v01.begin() + 5000)},
    };
    // The markers are set again for each file, because a load that wrote anything before finding
    // the fault would change one of them. The V01 file cut to 9367 bytes has the right length for
    // V00, so the length must be judged by the version in the magic.
    for (const Case& c : cases) {
        write_file("bad.zxs", c.bytes);
        pc = 0x4321;
        EXTERNAL_RAM[0] = 0xEE;
        bram_enabled = true;
        reg_file[MMU1] = 0x09;
        EXPECT_FALSE(load_state("bad.zxs")) << c.what;
        EXPECT_EQ(pc, 0x4321) << c.what;
        EXPECT_EQ(EXTERNAL_RAM[0], 0xEE) << c.what;
        EXPECT_TRUE(bram_enabled) << c.what;
        EXPECT_EQ(reg_file[MMU1], 0x09) << c.what;
    }
    EXPECT_FALSE(load_state("no_such_file.zxs"));
}

TEST_F(StateFileTest, BytesAfterTheStateAreIgnored) {
    pc = 0x1111;
    std::vector<uint8_t> f = save();
    // The extra 100 bytes show that the size is a minimum and not an exact match.
    f.resize(f.size() + 100, 0xCC);
    write_file("long.zxs", f);
    pc = 0;
    ASSERT_TRUE(load_state("long.zxs"));
    EXPECT_EQ(pc, 0x1111);
}

}  // namespace
