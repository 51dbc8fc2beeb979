/*
 * Checks the loaders that copy Intel HEX text and raw binary images into EXTERNAL_ROM, a 2 MB
 * space. Each test writes a small image to the temporary directory, loads it at a base or offset,
 * and then inspects the ROM bytes against their FFh fill. HEX records are stored one by one, so a
 * bad line leaves the earlier ones in place, while a binary is stored whole or refused whole.
 * Tests that load several independent cases reset the machine between them, because a load does
 * not clear what the previous one stored.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/loaders.h"
#include "core/machine.h"
#include "core/registers.h"
#include "machine_fixture.h"

namespace {

class LoadersTest : public MachineTest {
protected:
    std::string path(const char* name) { return ::testing::TempDir() + "zentrix_loader_" + name; }

    std::string write_file(const char* name, const std::string& contents) {
        std::string p = path(name);
        // Binary mode keeps the line endings exactly as the test wrote them, which the CR LF and
        // missing line feed cases depend on.
        std::FILE* f = std::fopen(p.c_str(), "wb");
        // An ASSERT macro cannot be used in a function that returns a value, so the failure is
        // recorded here and the block below is skipped.
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(contents.data(), 1, contents.size(), f);
            std::fclose(f);
        }
        return p;
    }

    // Every call rewrites the same image.hex, so only the latest text exists on disk.
    bool load_hex(const std::string& text, uint32_t base = 0) {
        return load_hex_file(write_file("image.hex", text).c_str(), base);
    }

    // The bytes of EXTERNAL_ROM at p, as a vector.
    std::vector<uint8_t> rom(uint32_t p, std::size_t n) { return {EXTERNAL_ROM + p, EXTERNAL_ROM + p + n}; }
    using Bytes = std::vector<uint8_t>;

    // How many ROM bytes differ from the FFh fill.
    std::size_t rom_bytes_written() {
        // A loaded byte that is itself FFh is not counted, so the exact counts below use data
        // without FFh.
        std::size_t n = 0;
        for (std::size_t i = 0; i < EXTERNAL_ROM_SIZE; ++i) n += EXTERNAL_ROM[i] != 0xFF;
        return n;
    }
};

TEST_F(LoadersTest, HexDataRecordLoadsAtAddressPlusBase) {
    ASSERT_TRUE(load_hex(":0400100041424344F2\n:00000001FF\n"));
    EXPECT_EQ(rom(0x10, 4), (Bytes{0x41, 0x42, 0x43, 0x44}));
    EXPECT_EQ(rom_bytes_written(), 4u);

    ASSERT_TRUE(load_hex(":0400100041424344F2\n", 0x40000));
    EXPECT_EQ(rom(0x40010, 4), (Bytes{0x41, 0x42, 0x43, 0x44}));
}

TEST_F(LoadersTest, HexEndRecordStopsTheLoad) {
    ASSERT_TRUE(load_hex(":0100000011EE\n:00000001FF\n:0100010022DD\n"));
    EXPECT_EQ(EXTERNAL_ROM[0], 0x11);
    EXPECT_EQ(EXTERNAL_ROM[1], 0xFF);
}

TEST_F(LoadersTest, HexOtherEmptyRecordsAndForeignLinesAreIgnored) {
    // The first zero-length record has type 01 but no checksum, and it does not end the load: the
    // last record still arrives.
    ASSERT_TRUE(load_hex("; comment\n:00000001\n:0000000000\n\n:020000040001F9\nxyz\n:0100020033CA\n"));
    EXPECT_EQ(EXTERNAL_ROM[2], 0x33);
    // The record type is not interpreted: the extended-address record above is data.
    EXPECT_EQ(EXTERNAL_ROM[0], 0x00);
    EXPECT_EQ(EXTERNAL_ROM[1], 0x01);
}

TEST_F(LoadersTest, HexDigitsMayBeLowerCaseAndChecksumsAreNotVerified) {
    // The correct checksum would be 81h; the record gives 00 and still loads. The carriage return
    // is accepted as part of the line end.
    ASSERT_TRUE(load_hex(":02000500abcd00\r\n"));
    EXPECT_EQ(rom(5, 2), (Bytes{0xAB, 0xCD}));
}

TEST_F(LoadersTest, HexRecordEndingNotAboveThePreviousMovesUp64K) {
    struct Case {
        const char* name;
        const char* text;
        uint32_t second_at;
    };
    // The first record ends at 0104h. A second one ending at 0004h or 0104h is not above that and
    // moves up 10000h; one ending at 0106h or 0108h stays, even if it overlaps.
    const Case cases[] = {
        {"lower address", ":0401000011111111BC\n:0400000022222222C8\n", 0x10000},
        {"same end", ":0401000011111111BC\n:0201020022229B\n", 0x10102},
        {"overlap ending later", ":0401000011111111BC\n:0401020022222222B6\n", 0x0102},
        {"ascending", ":0401000011111111BC\n:0401040022222222B6\n", 0x0104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine_fixture_reset();
        ASSERT_TRUE(load_hex(c.text));
        EXPECT_EQ(EXTERNAL_ROM[c.second_at], 0x22);
        EXPECT_EQ(EXTERNAL_ROM[0x100], 0x11);
    }
}

TEST_F(LoadersTest, HexSegmentStepsAccumulateAndRestartTheEnd) {
    // A record that moves up leaves the previous end at 0, so the record after it stays.
    ASSERT_TRUE(load_hex(":0180000011\n:0100000022\n:0100050033\n:0100000044\n"));
    // The record at 0000h ends at 1, not above 8001h, so it moves to 10000h. The next ends at 6,
    // above the restarted end of 0, and stays. The last ends at 1, not above 6, and moves to
    // 20000h.
    EXPECT_EQ(EXTERNAL_ROM[0x8000], 0x11);
    EXPECT_EQ(EXTERNAL_ROM[0x10000], 0x22);
    EXPECT_EQ(EXTERNAL_ROM[0x10005], 0x33);
    EXPECT_EQ(EXTERNAL_ROM[0x20000], 0x44);
}

TEST_F(LoadersTest, HexRecordEndingAt64KStaysInItsSegment) {
    std::string line = ":10FFF000";
    for (int i = 0; i < 16; ++i) line += "AA";
    // The end is FFF0h + 10h = 10000h, which needs more than 16 bits: cut to 0, it would not be
    // above the starting end and the record would move up.
    ASSERT_TRUE(load_hex(line + "00\n:0100000055\n"));
    EXPECT_EQ(EXTERNAL_ROM[0xFFF0], 0xAA);
    EXPECT_EQ(EXTERNAL_ROM[0xFFFF], 0xAA);
    EXPECT_EQ(EXTERNAL_ROM[0x1FFF0], 0xFF);
    EXPECT_EQ(EXTERNAL_ROM[0x10000], 0x55);
}

TEST_F(LoadersTest, HexAddressesWrapAtTheTopOfThePhysicalSpace) {
    // The four bytes go to 1FFFFEh, 1FFFFFh, 0 and 1.
    ASSERT_TRUE(load_hex(":0400000001020304F2\n", 0x1FFFFE));
    EXPECT_EQ(rom(0x1FFFFE, 2), (Bytes{0x01, 0x02}));
    EXPECT_EQ(rom(0, 2), (Bytes{0x03, 0x04}));
}

TEST_F(LoadersTest, MalformedHexFailsAndKeepsEarlierRecords) {
    struct Case {
        const char* name;
        const char* bad_line;
    };
    const Case cases[] = {
        {"non-hexadecimal digit", ":01000100G1\n"},
        {"blank inside the record", ":01000100 11\n"},
        {"odd number of digits", ":0100010011F\n"},
        {"header cut short", ":0100\n"},
        {"colon alone", ":\n"},
        {"fewer data bytes than the count", ":04000100112233\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine_fixture_reset();
        // The bad record aims at address 1, between good records for addresses 0 and 2, so the
        // three checks tell apart what was kept, refused and never reached.
        EXPECT_FALSE(load_hex(std::string(":0100000011EE\n") + c.bad_line + ":0100020033CA\n"));
        EXPECT_EQ(EXTERNAL_ROM[0], 0x11);
        EXPECT_EQ(EXTERNAL_ROM[1], 0xFF);
        EXPECT_EQ(EXTERNAL_ROM[2], 0xFF);  // nothing after the fault
    }
}

TEST_F(LoadersTest, OverlongHexLinesAreReadWhole) {
    // A line far beyond any record: only its count of data bytes is stored, but every
    // digit up to the line end is still checked.
    std::string line = ":04000000A1A2A3A4";
    for (int i = 0; i < 5000; ++i) line += "5A";
    ASSERT_TRUE(load_hex(line + "\n:0100100077\n"));
    EXPECT_EQ(rom(0, 5), (Bytes{0xA1, 0xA2, 0xA3, 0xA4, 0xFF}));
    EXPECT_EQ(EXTERNAL_ROM[0x10], 0x77);

    machine_fixture_reset();
    // The Z comes more than 10,000 characters into the line, where a reader with a short fixed
    // buffer could miss it.
    EXPECT_FALSE(load_hex(line + "Z\n"));
    EXPECT_EQ(EXTERNAL_ROM[0], 0xFF);  // a bad digit anywhere refuses the whole record
}

TEST_F(LoadersTest, HexLastLineWithoutLineFeedStillLoads) {
    // There is no end record either; reaching the end of the file is a normal finish.
    ASSERT_TRUE(load_hex(":0100030044B8"));
    EXPECT_EQ(EXTERNAL_ROM[3], 0x44);
}

TEST_F(LoadersTest, MissingFilesAreReported) {
    const std::string missing = path("missing.hex");
    std::remove(missing.c_str());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(load_hex_file(missing.c_str(), 0));
    EXPECT_FALSE(load_binary_file(missing.c_str(), 0));
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string line = "\nFile " + missing + " not present\n";
    EXPECT_EQ(out, line + line);
    // rfind with position 0 tests only that the text starts with the prefix; what follows is not
    // compared.
    EXPECT_EQ(err.rfind("Error:: ", 0), 0u) << err;
    EXPECT_EQ(rom_bytes_written(), 0u);
}

TEST_F(LoadersTest, BinaryLoadsAtItsOffset) {
    const std::string p = write_file("image.bin", std::string("\x01\x02\x03", 3));
    ASSERT_TRUE(load_binary_file(p.c_str(), 0x12345));
    EXPECT_EQ(rom(0x12345, 3), (Bytes{1, 2, 3}));
    EXPECT_EQ(rom_bytes_written(), 3u);
}

TEST_F(LoadersTest, BinaryThatDoesNotFitIsRefusedWhole) {
    const std::string p = write_file("8k.bin", std::string(8192, '\x11'));
    // Only 4096 bytes remain above this offset, half of what the file needs.
    EXPECT_FALSE(load_binary_file(p.c_str(), 0x1FF000));
    EXPECT_FALSE(load_binary_file(p.c_str(), 0x200000));
    // Offset plus size overflows 32 bits to 1FFFh here, so a check on a 32-bit sum would wrongly
    // accept the file.
    EXPECT_FALSE(load_binary_file(p.c_str(), 0xFFFFFFFF));
    EXPECT_EQ(rom_bytes_written(), 0u);
    ASSERT_TRUE(load_binary_file(p.c_str(), 0x1FE000));  // fits exactly
    EXPECT_EQ(EXTERNAL_ROM[0x1FFFFF], 0x11);
    EXPECT_EQ(rom_bytes_written(), 8192u);
}

// Images longer than the loader's first read steps (4 KB, doubling): one that ends exactly
// at the top of the space loads whole, one byte more is refused whole.
TEST_F(LoadersTest, LargeBinaryFitsExactlyOrIsRefusedWhole) {
    std::string bytes(0x30001, '\0');
    // The pattern repeats every 256 bytes, so a block misplaced by any amount that is not a
    // multiple of 256 shows up in the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 1);
    const std::string p = write_file("large.bin", bytes);
    EXPECT_FALSE(load_binary_file(p.c_str(), 0x200000 - 0x30000));
    EXPECT_EQ(rom_bytes_written(), 0u);
    ASSERT_TRUE(load_binary_file(p.c_str(), 0x200000 - 0x30001));
    EXPECT_EQ(std::memcmp(EXTERNAL_ROM + 0x200000 - 0x30001, bytes.data(), bytes.size()), 0);
    ASSERT_TRUE(load_binary_file(p.c_str(), 0x10000));
    EXPECT_EQ(std::memcmp(EXTERNAL_ROM + 0x10000, bytes.data(), bytes.size()), 0);
}

TEST_F(LoadersTest, EmptyBinaryLoadsNothing) {
    const std::string p = write_file("empty.bin", "");
    // Zero bytes still need a valid offset: the end of the space itself is accepted, one past it
    // is not.
    EXPECT_TRUE(load_binary_file(p.c_str(), 0x200000));
    EXPECT_FALSE(load_binary_file(p.c_str(), 0x200001));
    EXPECT_EQ(rom_bytes_written(), 0u);
}

TEST_F(LoadersTest, LoadingChangesRomOnlyAndShowsThroughTheWindows) {
    // Bank 2 of 8 KB is ROM offset 4000h, so the byte loaded there appears at CPU address 4000h.
    write_reg(MMU2, 2);
    uint8_t regs[128];
    std::memcpy(regs, reg_file, sizeof regs);
    uint8_t* pages[16];
    std::memcpy(pages, read_pages, sizeof pages);
    ASSERT_TRUE(load_hex(":01000000C33C\n", 0x4000));
    EXPECT_EQ(cpu_read(0x4000), 0xC3);
    EXPECT_EQ(std::memcmp(regs, reg_file, sizeof regs), 0);
    // The page pointers are unchanged, so the new byte became visible without any remapping.
    EXPECT_EQ(std::memcmp(pages, read_pages, sizeof pages), 0);
    EXPECT_EQ(BRAM[0], 0);
}

}  // namespace
