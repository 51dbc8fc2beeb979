/*
 * Drives the machine's reset, the command line scan, kernel loading and the start and end of the
 * program, and checks the results in shared globals such as reg_file, pc, debug_mode and
 * quit_requested. Command lines go through a helper that captures the printed text, while message
 * boxes and host calls are recorded by the fake host. Tests that need kernel files or scripts
 * write them into a scratch directory that is made the current one, because the code under test
 * opens them by bare name. Where a test frees the machine memory, it allocates it again before it
 * ends.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/launch.h"
#include "core/host.h"
#include "core/loop.h"
#include "core/machine.h"
#include "core/registers.h"
#include "core/serial.h"
#include "core/startup.h"
#include "cpu/cpu.h"
#include "debugger/disasm_view.h"
#include "machine_fixture.h"

namespace fs = std::filesystem;

namespace {

class StartupTest : public MachineTest {};

TEST_F(StartupTest, ResetLeavesTheDocumentedRegisterValues) {
    // The fill goes straight into reg_file, past write_reg, so a register the reset misses shows
    // up as 5Ah in the loop below.
    for (unsigned r = 0x10; r < 0x80; ++r) reg_file[r] = 0x5A;
    pc = 0x4321;
    halt_state = 1;
    line_count = 100;
    cycle_counter = 200;
    key_matrix[3] = 0;
    port_input_latch[2] = 0;
    machine_reset();

    EXPECT_EQ(pc, 0x1020);
    EXPECT_EQ(halt_state, 0);
    EXPECT_EQ(line_count, 0);
    EXPECT_EQ(cycle_counter, 0);
    for (uint16_t w : key_matrix) EXPECT_EQ(w, 0xFFFF);
    for (uint8_t b : port_input_latch) EXPECT_EQ(b, 0xFF);
    for (unsigned r = 0; r < 0x80; ++r) {
        uint8_t expected = 0x00;
        if (r == UARTT) expected = 0xFF;
        if (r == UARTS) expected = 0x42;
        if (r == WDTC) expected = 0x38;
        if (r == UARTR) expected = 0x5A;  // read-only: the reset's write cannot clear it
        EXPECT_EQ(reg_file[r], expected) << register_names[r];
    }
    EXPECT_EQ(read_pages[1], EXTERNAL_ROM + 0x1000);
    // Even pages show the first 4 KB of the ROM and odd pages the second: page 5 gives 5 & 1 = 1,
    // hence offset 1000h.
    for (int page = 2; page <= 9; ++page) EXPECT_EQ(read_pages[page], EXTERNAL_ROM + (page & 1) * 0x1000) << page;
}

TEST_F(StartupTest, ResetClearsTheWorkingRegistersOfTheCurrentWindowFirst) {
    for (int i = 0; i < 0x20; ++i) INTERNAL_RAM[i] = 0xEE;
    // With PS0 at 08h the sixteen working registers lie at 08h to 17h. If the reset zeroed PS0
    // before clearing them, bytes 00h to 0Fh would be wiped instead.
    reg_file[PS0] = 0x08;
    machine_reset();
    for (int i = 0; i < 0x20; ++i)
        EXPECT_EQ(INTERNAL_RAM[i], (i >= 0x08 && i <= 0x17) ? 0x00 : 0xEE) << i;
    EXPECT_EQ(reg_file[PS0], 0x00);
}

TEST_F(StartupTest, ResetWithoutMemoryDoesNothing) {
    free_machine_memory();
    machine_reset();  // must not touch the missing regions
    EXPECT_EQ(reg_file, nullptr);
    alloc_machine_memory();
}

// Runs each test in a fresh temporary directory (kernel files and scripts are named
// without a path; a path starting with "/" would be read as an option).
class KernelTest : public StartupTest {
protected:
    // The current directory belongs to the whole process, so it is kept here for TearDown to
    // restore.
    fs::path old_dir;
    fs::path dir;
    void SetUp() override {
        StartupTest::SetUp();
        old_dir = fs::current_path();
        dir = fs::path(::testing::TempDir()) / "zentrix_kernel";
        // Every test uses the same directory name, so files left by an earlier one are removed
        // first; otherwise a test for missing files could find some.
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override { fs::current_path(old_dir); }
    void write(const char* name, const std::string& text) {
        // Binary mode keeps line ends and image bytes exactly as the test gives them.
        std::FILE* f = std::fopen(name, "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
};

// Runs the command line with standard output captured; returns what was printed.
std::string command_line_output(const char* line, int* exit_code = nullptr) {
    ::testing::internal::CaptureStdout();
    // Help comes back as a code here rather than ending the process, which lets the captured text
    // be read; parse_command_line is the variant that exits.
    const int code = handle_command_line(line);
    if (exit_code) *exit_code = code;
    return ::testing::internal::GetCapturedStdout();
}

const std::string complaint = "File did not have .cmc extension, so I did not know\nhow to deal with it.\n";

TEST_F(StartupTest, EmptyCommandLineDoesNothing) {
    int code = 0;
    EXPECT_EQ(command_line_output("", &code), "");
    EXPECT_EQ(code, -1);
    EXPECT_EQ(command_line_output(" \t  "), "");
    EXPECT_EQ(command_line_output(nullptr), "");
    EXPECT_FALSE(debug_mode);
}

TEST_F(StartupTest, DebugOptionInEitherFormAndCase) {
    // The last line shows that an unknown option is passed over without a complaint and the scan
    // goes on to the next word.
    for (const char* line : {"/DEBUG", "-debug", "  /Debug  ", "-x /debug"}) {
        debug_mode = false;
        EXPECT_EQ(command_line_output(line), "") << line;
        EXPECT_TRUE(debug_mode) << line;
    }
    debug_mode = false;
    // Options match as whole words, so a longer word that starts with "debug" does not count, nor
    // does a lone dash.
    command_line_output("/debugger -");
    EXPECT_FALSE(debug_mode);
}

TEST_F(KernelTest, ComplaintComesBeforeACommandFileAndNotAfter) {
    write("empty.cmc", "");
    std::string out = command_line_output("prog.txt empty.cmc prog.txt");
    // The complaint must stand at position 0, from the first word; the search from position 1 then
    // shows that the same bad word after the command file stays silent.
    EXPECT_EQ(out.find(complaint), 0u) << out;
    EXPECT_EQ(out.find(complaint, 1), std::string::npos) << out;
    EXPECT_FALSE(quit_requested);
}

TEST_F(KernelTest, CommandFilesRunInTheirOrder) {
    write("on.cmc", "bram on\n");
    write("off.CMC", "bram off\n");
    // The file that runs last decides the flag, so swapping the two names must swap the result.
    command_line_output("off.CMC on.cmc");
    EXPECT_TRUE(bram_enabled);
    command_line_output("on.cmc off.CMC");
    EXPECT_FALSE(bram_enabled);
}

TEST_F(StartupTest, CommandFileExtensionRules) {
    struct Case {
        const char* word;
        bool complains;
    };
    // Names that are not command files complain; the others are handed to the script runner
    // (which reports a missing file in its own words).
    const Case cases[] = {
        {"a.txt", true}, {".cmc", true}, {"cmc", true}, {"x.cmc.bak", true}, {"zentrix_none.CMC", false},
        {"zentrix_none.CmC", false}, {"z.cmc", false},
    };
    for (const Case& c : cases) {
        const std::string out = command_line_output(c.word);
        // Only the end of the word counts, and something must precede it: "x.cmc.bak" and a bare
        // ".cmc" both complain.
        EXPECT_EQ(out.find(complaint) != std::string::npos, c.complains) << c.word << ": " << out;
    }
}

TEST_F(StartupTest, SemicolonWhereAWordBeginsEndsTheScan) {
    EXPECT_EQ(command_line_output("; a.txt"), "");
    EXPECT_EQ(command_line_output("/debug ;a.txt"), "");
    EXPECT_TRUE(debug_mode);
    EXPECT_EQ(command_line_output("a;b.txt"), complaint);  // inside a word it is a character
}

TEST_F(StartupTest, LineEndsAtCrLfOrThe300thCharacter) {
    EXPECT_EQ(command_line_output("/debug\r\na.txt"), "");
    EXPECT_TRUE(debug_mode);
    debug_mode = false;
    // The 300 blanks fill indexes 0 to 299, so the option starts at the 301st character, just past
    // the limit.
    const std::string far = std::string(300, ' ') + "/debug";
    EXPECT_EQ(command_line_output(far.c_str()), "");
    EXPECT_FALSE(debug_mode);
}

TEST_F(StartupTest, WordsLongerThan199CharactersAreTakenWhole) {
    // A 250-character option: a cut at 199 characters would read it as "debug".
    const std::string word = "/debug" + std::string(244, 'x');
    command_line_output(word.c_str());
    EXPECT_FALSE(debug_mode);
    const std::string name = std::string(250, 'a') + ".txt";
    EXPECT_EQ(command_line_output(name.c_str()), complaint);
}

TEST_F(StartupTest, NothingHappensWhileQuitIsRequested) {
    quit_requested = true;
    EXPECT_EQ(command_line_output("/debug a.txt /?"), "");
    EXPECT_FALSE(debug_mode);
    // Had "/?" been handled, the help would have freed the ROM, so a pointer that is still set
    // shows the word was skipped.
    EXPECT_NE(EXTERNAL_ROM, nullptr);
}

TEST_F(StartupTest, HelpPrintsFreesMemoryAndAsksForExitCode1) {
    int code = 0;
    const std::string out = command_line_output("/debug /? a.txt", &code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(EXTERNAL_ROM, nullptr);
    // Words take effect from left to right, so the option before the help has already been
    // applied.
    EXPECT_TRUE(debug_mode);
    const std::string tail = "\nOptions:\n/?     - This help.\nZENTRIX 1.CMC 2.CMC\n";
    ASSERT_GT(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_EQ(out.find(complaint), std::string::npos);  // the scan ends at the help
    alloc_machine_memory();
}

TEST(StartupDeathTest, HelpOptionEndsTheProcessWithCode1) {
    // The block runs in a child process, so the exit does not end the test run. No fixture is used
    // here, hence the block allocates the memory itself.
    EXPECT_EXIT(
        {
            alloc_machine_memory();
            parse_command_line("-?");
        },
        ::testing::ExitedWithCode(1), "");
}

TEST_F(KernelTest, MissingFilesAreEachReportedAndTheResetStillHappens) {
    // The bank register, the program counter and the debugger's view start at values the reset
    // must change, so the checks below cannot pass by chance.
    write_reg(MMU1, 7);
    pc = 0x5555;
    view_address = 0;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    load_full_kernel();
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    // Three boxes in load order show that a failed file does not stop the ones after it.
    ASSERT_EQ(fake.boxes.size(), 3u);
    EXPECT_EQ(fake.boxes[0].text, "BIN file error! : bitmap2.bin");
    EXPECT_EQ(fake.boxes[1].text, "Hex file error! : main.hex");
    EXPECT_EQ(fake.boxes[2].text, "Hex file error! : main0s.hex");
    for (const FakeBox& b : fake.boxes) {
        EXPECT_EQ(b.caption, "...");
        EXPECT_EQ(b.style, unsigned(BOX_OK | BOX_EXCLAMATION));
    }
    EXPECT_EQ(reg_file[MMU1], 0);
    EXPECT_EQ(pc, 0x1020);
    EXPECT_EQ(view_address, 0x1020);
    // The windows are refreshed last, once the reset has set the program counter and the view.
    EXPECT_EQ(fake.calls.back(), "refresh_debug_windows");
}

TEST_F(KernelTest, FullAndTestKernelsLoadTheirImages) {
    write("bitmap2.bin", "\x12\x34");
    // Each record holds a count, an address, a type, the data and a checksum that brings the byte
    // sum to zero: 01 + 10 + 00 + 00 + 11 = 22h, and 100h - 22h = DEh.
    write("main.hex", ":0110000011DE\n");
    write("main0s.hex", ":0110010022CC\n");
    write("main0.hex", ":0110010033BB\n");
    load_full_kernel();
    EXPECT_TRUE(fake.boxes.empty());
    EXPECT_EQ(EXTERNAL_ROM[0xC000], 0x12);
    EXPECT_EQ(EXTERNAL_ROM[0xC001], 0x34);
    EXPECT_EQ(EXTERNAL_ROM[0x1000], 0x11);
    EXPECT_EQ(EXTERNAL_ROM[0x1001], 0x22);
    load_test_kernel();
    EXPECT_TRUE(fake.boxes.empty());
    // Both kernels put a byte at 1001h, so 33h in place of 22h proves that main0.hex was loaded
    // over the earlier image.
    EXPECT_EQ(EXTERNAL_ROM[0x1001], 0x33);
    EXPECT_EQ(cpu_read(0x1001), 0x33);  // physical 1001h through MMU0 = 0
}

TEST_F(KernelTest, StartUpBringsTheMachineUpAndShutDownReleasesIt) {
    // The fixture's memory is released first, so the regions found afterwards must come from
    // start_up itself.
    free_machine_memory();
    start_up("");
    EXPECT_FALSE(quit_requested);
    EXPECT_TRUE(machine_memory_ready());
    EXPECT_EQ(pc, 0x1020);
    EXPECT_EQ(reg_file[UARTS], 0x42);
    ::testing::internal::CaptureStdout();
    shut_down();
    EXPECT_EQ(::testing::internal::GetCapturedStdout().find("No error.\n") != std::string::npos, true);
    EXPECT_EQ(EXTERNAL_ROM, nullptr);
    alloc_machine_memory();
}

}  // namespace
