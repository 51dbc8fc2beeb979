// The configuration file: line rules, values and their limits, the write order with
// its 31 window lines, the round trip, the defaults and the messages.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/machine.h"
#include "debugger/breakpoints.h"
#include "debugger/disasm_view.h"
#include "debugger/format.h"
#include "debugger/memory_view.h"
#include "debugger/symbols.h"
#include "machine_fixture.h"
#include "temp_dir.h"
#include "sound/sound.h"
#include "app/config.h"
#include "core/history.h"
#include "app/settings.h"
#include "video/screen.h"

namespace fs = std::filesystem;

namespace {

// The settings as the program starts, before any test changes them.
struct Defaults {
    // The initialisers read the live globals at construction, so the struct keeps a snapshot that
    // later writes by tests cannot reach.
    bool bram = bram_enabled, sound = sound_enabled, hex = hex_display, rf = rf_labels;
    bool wrrom = mbox_wrrom, nerom = mbox_nerom, illegal = mbox_illegalinst, view = view_pc, symbols = use_symbols;
    uint16_t speed = speed_percent;
    uint8_t scale = window_scale, grab = pcx_grab_mode, mem = mem_type;
    uint32_t symbol_count = symbol_capacity;
    bool places_zero = true;
    Defaults() {
        // One flag stands for all the windows: a single open window or non-zero edge clears it.
        for (const WindowPlace& p : window_places)
            if (p.open || p.left || p.top || p.right || p.bottom) places_zero = false;
    }
};
// Objects in one source file are built from top to bottom, so this snapshot is taken before the
// TEST macros below register their tests, and so before any fixture calls restore_defaults().
const Defaults start_values;

// Puts the settings to fixed values instead of copying start_values, so a wrong starting value
// shows up in ConfigDefaults and does not spread into the other tests. The symbol capacity and the
// two history settings are not touched here.
void restore_defaults() {
    bram_enabled = false;
    sound_enabled = true;
    hex_display = true;
    rf_labels = false;
    mbox_wrrom = mbox_nerom = mbox_illegalinst = false;
    view_pc = true;
    use_symbols = true;
    speed_percent = 100;
    window_scale = 1;
    pcx_grab_mode = 0;
    mem_type = 0;
    for (WindowPlace& p : window_places) p = WindowPlace{};
}

// Every test works on the real globals and on a file named zentrix.ini in the current directory,
// so the fixture supplies both a known set of values and a directory of its own.
class ConfigTest : public MachineTest {
protected:
    // Held by pointer so that the directory is entered in SetUp and given up in TearDown, not when
    // the fixture object is built or destroyed.
    std::unique_ptr<TempCurrentDirectory> dir;

    // The defaults go in after the base set-up, so they win over anything it may do to the same
    // globals.
    void SetUp() override {
        MachineTest::SetUp();
        restore_defaults();
        dir = std::make_unique<TempCurrentDirectory>("zentrix_config_");
    }
    // The settings are put back a second time here so that tests of other fixtures in the same
    // program do not inherit what this one loaded.
    void TearDown() override {
        dir.reset();
        restore_defaults();
    }

    // Writes the text as the whole configuration file and reads it back through load_config().
    // Binary mode keeps "\r\n" and "\n" exactly as the test spells them, and the temporary stream
    // closes at the end of its statement, so the file is complete before it is read. Standard
    // output is captured only to keep it out of the test log.
    static void load(const std::string& text) {
        std::ofstream("zentrix.ini", std::ios::binary) << text;
        testing::internal::CaptureStdout();
        load_config();
        testing::internal::GetCapturedStdout();
    }
    // Saves the current settings and returns the file line by line. getline drops the line feeds,
    // so a check on line endings has to read the raw file.
    static std::vector<std::string> saved_lines() {
        save_config();
        std::ifstream in("zentrix.ini");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

// Checks the snapshot and not the globals, because the globals may already have been changed by
// tests that ran earlier.
TEST(ConfigDefaults, SettingsStartAtTheirDefaults) {
    EXPECT_FALSE(start_values.bram);
    EXPECT_TRUE(start_values.sound);
    EXPECT_TRUE(start_values.hex);
    EXPECT_FALSE(start_values.rf);
    EXPECT_FALSE(start_values.wrrom);
    EXPECT_FALSE(start_values.nerom);
    EXPECT_FALSE(start_values.illegal);
    EXPECT_TRUE(start_values.view);
    EXPECT_TRUE(start_values.symbols);
    EXPECT_EQ(start_values.speed, 100);
    EXPECT_EQ(start_values.scale, 1);
    EXPECT_EQ(start_values.grab, 0);
    EXPECT_EQ(start_values.mem, 0);
    EXPECT_EQ(start_values.symbol_count, 18000u);
    EXPECT_TRUE(start_values.places_zero);
}

// ---- Reading ----

TEST_F(ConfigTest, BlanksAroundKeyAndValueAndAnyCase) {
    // The mixed-case key and value also show that neither is compared by case.
    load(" \t speed \t =  50 \t\nsOuNd=oFf\n");
    EXPECT_EQ(speed_percent, 50);
    EXPECT_FALSE(sound_enabled);
}

TEST_F(ConfigTest, SwitchWordsAndOthers) {
    struct Case { const char* line; bool before; bool after; };
    // Where a line should take effect, "before" is the opposite of "after", so the change must
    // come from the file. Where it should be ignored the two are equal: "Sound=1" starts from
    // false and stays false, so 1 does not count as On.
    const Case cases[] = {
        {"Sound=ON\n", false, true},   {"Sound=On \n", false, true},  {"Sound=1\n", false, false},
        {"Sound=Off\r\n", true, false},  // a CR before the line feed is not part of the value
        {"Sound=\n", true, true},      {"Sound=  ;off\n", true, true}, {"Sound Off\n", true, true},
        {";Sound=Off\n", true, true},  {"  ; Sound=Off\n", true, true}, {"Sound=Offf\n", true, true},
        {"Sounds=Off\n", true, true},  {"Sound=Off", true, false},      // no line feed at the end
    };
    for (const Case& c : cases) {
        sound_enabled = c.before;
        load(c.line);
        EXPECT_EQ(sound_enabled, c.after) << c.line;
    }
}

TEST_F(ConfigTest, EverySwitchKey) {
    // Each value is the opposite of the one restore_defaults() sets, so a key that was not
    // recognised would fail its check.
    load("BRAM=On\nHex=Off\nRFlabels=On\nMBOXwrrom=On\nMBOXnerom=On\nMBOXillegalinst=On\nViewPC=Off\n"
         "Symbols=Off\n");
    EXPECT_TRUE(bram_enabled);
    EXPECT_FALSE(hex_display);
    EXPECT_TRUE(rf_labels);
    EXPECT_TRUE(mbox_wrrom);
    EXPECT_TRUE(mbox_nerom);
    EXPECT_TRUE(mbox_illegalinst);
    EXPECT_FALSE(view_pc);
    EXPECT_FALSE(use_symbols);
}

TEST_F(ConfigTest, SpeedLimits) {
    struct Case { const char* value; uint16_t speed; };
    // A speed out of range becomes 100; it is not clamped to the nearest limit. The range is
    // checked after the cut to 16 bits: 65546 - 65536 = 10, which is allowed, while 65535 fits but
    // lies above 36750. Digits are read up to the first other character, so "75x" gives 75.
    const Case cases[] = {
        {"50", 50},    {"25", 25},       {"10", 10},    {"9", 100},   {"5", 100}, {"0", 100},
        {"abc", 100},  {"75x", 75},      {"36750", 36750},  // one sample a frame
        {"36751", 100}, {"65535", 100},  {"65546", 10},     // taken as 16 bits
    };
    for (const Case& c : cases) {
        // 1234 is none of the expected results, so a rejected value is seen to set 100 and not to
        // leave the old speed in place.
        speed_percent = 1234;
        load(std::string("Speed=") + c.value + "\n");
        EXPECT_EQ(speed_percent, c.speed) << c.value;
    }
}

TEST_F(ConfigTest, ChoiceWords) {
    load("F12PCX=movie\nMemType=VRAM\n");
    EXPECT_EQ(pcx_grab_mode, 2);
    EXPECT_EQ(mem_type, 2);
    load("F12PCX=Single\nMemType=bram\n");
    EXPECT_EQ(pcx_grab_mode, 1);
    EXPECT_EQ(mem_type, 3);
    load("F12PCX=off\nMemType=Physical\n");
    EXPECT_EQ(pcx_grab_mode, 0);
    EXPECT_EQ(mem_type, 1);
    // Neither value is a known word, so both settings keep what the previous load left: 0 and 1.
    // The number of a choice is not accepted in place of its word.
    load("F12PCX=2\nMemType=logic\n");
    EXPECT_EQ(pcx_grab_mode, 0);
    EXPECT_EQ(mem_type, 1);
    load("MemType=Logical\n");
    EXPECT_EQ(mem_type, 0);
}

TEST_F(ConfigTest, WindowKeys) {
    // Edges are read as leading digits with an optional sign and kept in 16 bits: "12abc" gives
    // 12, 70000 gives 70000 - 65536 = 4464, -1 wraps to 65535, and "x" gives 0.
    load("DisasmOpen=yes\nDisasmLeft=12abc\nDisasmTop=70000\nDisasmRight=-1\nDisasmBottom=x\n"
         "bpopen=YES\nMainOpen=maybe\nRegLeft=+40\n");
    EXPECT_TRUE(window_places[WIN_DISASM].open);
    EXPECT_EQ(window_places[WIN_DISASM].left, 12);
    EXPECT_EQ(window_places[WIN_DISASM].top, 70000 & 0xFFFF);
    EXPECT_EQ(window_places[WIN_DISASM].right, 65535);
    EXPECT_EQ(window_places[WIN_DISASM].bottom, 0);
    EXPECT_TRUE(window_places[WIN_BP].open);
    EXPECT_FALSE(window_places[WIN_MAIN].open);
    EXPECT_EQ(window_places[WIN_REG].left, 40);
    // The window was opened by the load above, so this shows that No closes it and is not merely
    // ignored.
    load("DisasmOpen=No\n");
    EXPECT_FALSE(window_places[WIN_DISASM].open);
    // Only a whole window name followed by a whole attribute name is a window key.
    load("Disasm=yes\nDisasmOpenX=yes\nOpen=yes\nDisasmDisasmOpen=yes\nDisasmOpe=yes\nWatchLeftTop=9\n");
    EXPECT_FALSE(window_places[WIN_DISASM].open);
    EXPECT_EQ(window_places[WIN_WATCH].left, 0);
    EXPECT_EQ(window_places[WIN_WATCH].top, 0);
}

TEST_F(ConfigTest, AnyWindowsMultiSetsTheZoom) {
    // The zoom is one setting shared by all windows, so the key of any window sets it, but it is
    // written back under Main alone.
    load("DisasmMulti=3\n");
    EXPECT_EQ(window_scale, 3);
    const std::vector<std::string> lines = saved_lines();
    // Index 5 follows MainOpen and the four Main edges.
    EXPECT_EQ(lines.at(5), "MainMulti=3");
    for (const std::string& line : lines) EXPECT_NE(line.rfind("DisasmMulti", 0), 0u) << line;
}

TEST_F(ConfigTest, ZoomsOutsideOneToFourAreIgnored) {
    // Starts from 2, which is neither the default nor a limit, so both a reset to 1 and a clamp to
    // 1 or 4 would be noticed.
    window_scale = 2;
    for (const char* value : {"0", "5", "255", "-1"}) {
        load(std::string("MainMulti=") + value + "\n");
        EXPECT_EQ(window_scale, 2) << value;
    }
}

TEST_F(ConfigTest, SymbolCountResizesTheTable) {
    // Zero is raised to one record, so the table is never left empty by the file.
    load("NoOfSymbols=0\n");
    EXPECT_EQ(symbol_capacity, 1u);
    load("NoOfSymbols=500\n");
    EXPECT_EQ(symbol_capacity, 500u);
    // Writes the last byte of record 500, the furthest one the new capacity allows.
    SYMBOL_MEM[500 * SYMBOL_RECORD_SIZE - 1] = 1;  // the table holds all 500 records
    load("NoOfSymbols=100000000\n");  // 2 GB asked: one record per physical address is the most
    EXPECT_EQ(symbol_capacity, SYMBOL_CAPACITY_MAX);
}

TEST_F(ConfigTest, OverlongLineIsOneLine) {
    // A comment longer than a line buffer: what lies past its 299th character is no setting.
    std::string comment = ";" + std::string(298, 'x') + "Sound=Off\nHex=Off\n";
    // The semicolon and 298 x's make 299 characters, so "Sound=Off" begins just where a reader
    // that splits long lines might start a new one. "Hex=Off" on the next line must still be read,
    // which shows that skipping stops at the line feed.
    load(comment);
    EXPECT_TRUE(sound_enabled);
    EXPECT_FALSE(hex_display);
}

TEST_F(ConfigTest, MissingKeysKeepTheirSettings) {
    speed_percent = 50;
    view_pc = false;
    window_places[WIN_MEM].left = 9;
    // A comment, an empty line, a blank line and an unknown key: none of them may reset a setting
    // that the file does not name.
    load("; nothing\n\n   \nUnknown=On\n");
    EXPECT_EQ(speed_percent, 50);
    EXPECT_FALSE(view_pc);
    EXPECT_EQ(window_places[WIN_MEM].left, 9);
}

TEST_F(ConfigTest, TheHistoryBudgetAndSwitch) {
    struct Case { const char* text; uint32_t megabytes; bool on; };
    const Case cases[] = {
        {"History=16\nHistoryOn=Off\n", 16, false},
        {"history=0\nhistoryon=on\n", 0, true},
        {"History=99999999\n", HISTORY_MAX_MEGABYTES, true},  // at most 4 GB
        {"History=\nHistoryOn=maybe\n", HISTORY_DEFAULT_MEGABYTES, true},
    };
    for (const Case& c : cases) {
        // Both values are set before every case because restore_defaults() leaves them alone;
        // otherwise the result of one case would carry into the next.
        history_megabytes = HISTORY_DEFAULT_MEGABYTES;
        history_switch = true;
        load(c.text);
        EXPECT_EQ(history_megabytes, c.megabytes) << c.text;
        EXPECT_EQ(history_switch, c.on) << c.text;
    }
}

// ---- Writing ----

TEST_F(ConfigTest, DefaultsWriteThirtyOneWindowLinesThenTheSettings) {
    // With Main open and the rest closed, the expected text holds both spellings, Yes and No.
    window_places[WIN_MAIN].open = true;
    // Six windows of five lines each, plus the single MainMulti line, make the 31. The comparison
    // is exact, so a new setting or a changed order must be entered here too.
    const std::vector<std::string> expected = {
        "MainOpen=Yes", "MainLeft=0", "MainTop=0", "MainRight=0", "MainBottom=0", "MainMulti=1",
        "DisasmOpen=No", "DisasmLeft=0", "DisasmTop=0", "DisasmRight=0", "DisasmBottom=0",
        "RegOpen=No", "RegLeft=0", "RegTop=0", "RegRight=0", "RegBottom=0",
        "MemOpen=No", "MemLeft=0", "MemTop=0", "MemRight=0", "MemBottom=0",
        "WatchOpen=No", "WatchLeft=0", "WatchTop=0", "WatchRight=0", "WatchBottom=0",
        "BpOpen=No", "BpLeft=0", "BpTop=0", "BpRight=0", "BpBottom=0",
        "BRAM=Off", "Speed=100", "Sound=On", "F12PCX=Off", "Hex=On", "RFlabels=Off", "MBOXwrrom=Off",
        "MBOXnerom=Off", "MBOXillegalinst=Off", "ViewPC=On", "MemType=Logical", "NoOfSymbols=18000",
        "Symbols=On", "History=64", "HistoryOn=On",
    };
    EXPECT_EQ(saved_lines(), expected);
    // Read again in binary, since text mode could hide a carriage return on some platforms.
    std::ifstream in("zentrix.ini", std::ios::binary);
    std::stringstream raw;
    raw << in.rdbuf();
    EXPECT_EQ(raw.str().back(), '\n');
    EXPECT_EQ(raw.str().find('\r'), std::string::npos);
}

TEST_F(ConfigTest, UnknownChoicesWriteNoLine) {
    pcx_grab_mode = 7;
    mem_type = 9;
    for (const std::string& line : saved_lines()) {
        // rfind with position 0 can match only at the start of the line, so a result of 0 means
        // "begins with".
        EXPECT_NE(line.rfind("F12PCX", 0), 0u);
        EXPECT_NE(line.rfind("MemType", 0), 0u);
    }
}

TEST_F(ConfigTest, RoundTripKeepsEverySetting) {
    bram_enabled = true;
    sound_enabled = false;
    hex_display = false;
    rf_labels = true;
    mbox_wrrom = mbox_nerom = mbox_illegalinst = true;
    view_pc = false;
    use_symbols = false;
    speed_percent = 25;
    window_scale = 4;
    pcx_grab_mode = 1;
    mem_type = 3;
    // The table is resized through its own function, because the capacity and the memory behind it
    // have to change together.
    ASSERT_TRUE(resize_symbol_memory(321));
    // Every edge gets a different value within a window, so swapped keys are caught. Window 1
    // becomes closed, 11, 12, 65534, 14; the right edges near 65535 also test the full 16-bit
    // range.
    for (int w = 0; w < WINDOW_COUNT; ++w)
        window_places[w] = {w % 2 == 0, uint16_t(10 * w + 1), uint16_t(10 * w + 2), uint16_t(65535 - w),
                            uint16_t(10 * w + 4)};
    save_config();
    // A copy is needed because restore_defaults() clears window_places before the file is read
    // back. Each window needs its own entry here, as entries left out would be zero.
    const WindowPlace saved[WINDOW_COUNT] = {window_places[0], window_places[1], window_places[2],
                                            window_places[3], window_places[4], window_places[5]};

    // Everything is moved away from the saved values first, including the symbol capacity on the
    // next line, so a match afterwards can only come from the file.
    restore_defaults();
    ASSERT_TRUE(resize_symbol_memory(18000));
    testing::internal::CaptureStdout();
    load_config();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(bram_enabled);
    EXPECT_FALSE(sound_enabled);
    EXPECT_FALSE(hex_display);
    EXPECT_TRUE(rf_labels);
    EXPECT_TRUE(mbox_wrrom && mbox_nerom && mbox_illegalinst);
    EXPECT_FALSE(view_pc);
    EXPECT_FALSE(use_symbols);
    EXPECT_EQ(speed_percent, 25);
    EXPECT_EQ(window_scale, 4);
    EXPECT_EQ(pcx_grab_mode, 1);
    EXPECT_EQ(mem_type, 3);
    EXPECT_EQ(symbol_capacity, 321u);
    for (int w = 0; w < WINDOW_COUNT; ++w) {
        EXPECT_EQ(window_places[w].open, saved[w].open) << w;
        EXPECT_EQ(window_places[w].left, saved[w].left) << w;
        EXPECT_EQ(window_places[w].top, saved[w].top) << w;
        EXPECT_EQ(window_places[w].right, saved[w].right) << w;
        EXPECT_EQ(window_places[w].bottom, saved[w].bottom) << w;
    }
}

// ---- Messages ----

TEST_F(ConfigTest, MissingFileIsReportedAndChangesNothing) {
    speed_percent = 50;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Called directly and not through load(), which would create the file.
    load_config();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "\nFile zentrix.ini not present\n");
    EXPECT_EQ(err, std::string("Error:: ") + std::strerror(ENOENT) + "\n");
    EXPECT_EQ(speed_percent, 50);
}

TEST_F(ConfigTest, NamedFileReadsTheSameWithoutMessages) {
    std::ofstream("other.ini") << "Speed=25\n";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(load_config_file("other.ini"));
    // The failed read comes after the good one, so the speed of 25 checked below also shows that a
    // missing file changes nothing.
    EXPECT_FALSE(load_config_file("missing.ini"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(speed_percent, 25);
}

TEST_F(ConfigTest, FileThatCannotBeMadeIsReported) {
    fs::create_directories("zentrix.ini");  // a directory where the file should go
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    save_config();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "\nFile zentrix.ini can't be made\n");
    // Only the prefix is compared, because the system's error text for opening a directory differs
    // between platforms.
    EXPECT_EQ(err.rfind("Error:: ", 0), 0u);
}

}  // namespace
