// Command scripts: every command, the loads chosen by extension from the script's
// directory, blocks and calls, the call-stack limit and a "}" without a call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/host.h"
#include "core/machine.h"
#include "core/registers.h"
#include "core/state_file.h"
#include "cpu/cpu.h"
#include "debugger/breakpoints.h"
#include "debugger/format.h"
#include "debugger/script.h"
#include "debugger/symbols.h"
#include "machine_fixture.h"

namespace {

// Writes script text into files of a temporary directory, runs them and checks what they leave in
// the machine's globals: breakpoints, watches, ROM, registers and the calls and boxes the fake
// host recorded. run() writes the text under one fixed name, test.cmc, so a second run in a test
// replaces the script, while the machine keeps what the first one did. Several tests build on
// that, and those that count again must clear the counter themselves. The files made through
// file() are noted in a list that TearDown works through.
class ScriptTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        use_symbols = true;
        dir = ::testing::TempDir() + "zentrix_script_test/";
        ::mkdir(dir.c_str(), 0755);
    }
    void TearDown() override {
        // rmdir removes only an empty directory, so the files have to go first.
        for (const std::string& f : files) std::remove(f.c_str());
        ::rmdir(dir.c_str());
    }

    std::string file(const std::string& name, const std::string& content) {
        std::string p = dir + name;
        // Binary mode keeps the bytes as given, CR LF included. The stream is closed when the
        // function returns, so the content is complete on disk before a script reads it.
        std::ofstream f(p, std::ios::binary);
        f << content;
        files.push_back(p);
        return p;
    }

    bool run(const std::string& text) { return run_script_file(file("test.cmc", text).c_str()); }

    std::string dir;
    std::vector<std::string> files;
};

TEST_F(ScriptTest, ExecutionBreakpoints) {
    // Of the last three lines none adds a breakpoint, and two of them open the breakpoint window
    // instead.
    ASSERT_TRUE(run("bp 1234\nBP P:14000\nbp\nbp p:\nbp xyz\n"));
    ASSERT_EQ(breakpoint_count, 2);
    EXPECT_EQ(breakpoints[0].type, BP_EXEC);
    EXPECT_EQ(breakpoints[0].address, 0x1234u);
    EXPECT_EQ(breakpoints[1].type, BP_EXEC_PHYSICAL);
    EXPECT_EQ(breakpoints[1].address, 0x14000u);
    EXPECT_EQ(fake.count("open_breakpoint_window"), 2);
}

TEST_F(ScriptTest, DataBreakpointsWithEveryPrefixAndValueForm) {
    // PS0 matters for "bp r:5 write": 5 is taken relative to 20h and becomes a memory breakpoint
    // at 25h. The numbers 11h and 2Bh stay register breakpoints at their own address.
    reg_file[PS0] = 0x20;
    ASSERT_TRUE(run("bp 2000 read 41\n"
                    "bp p:14000 write\n"
                    "bp v:100 read any\n"
                    "bp b:10 write 1ff\n"
                    "bp r:2b write 41\n"
                    "bp R:11 READ\n"
                    "bp r:5 write\n"
                    "bp 3000 read zz\n"));
    struct Expected {
        uint32_t address;
        uint8_t type;
        uint16_t value;
    };
    // One row for each script line, in order. A value that is left out, "any", not a hex number
    // (zz) or too large for a byte (1ff) ends as BP_ANY_VALUE; the breakpoint is still set.
    const std::vector<Expected> expected = {
        {0x2000, BP_READ_MEM, 0x41},         {0x14000, BP_WRITE_PMEM, BP_ANY_VALUE},
        {0x100, BP_READ_VRAM, BP_ANY_VALUE}, {0x10, BP_WRITE_BRAM, BP_ANY_VALUE},
        {0x2B, BP_WRITE_REG, 0x41},          {0x11, BP_READ_REG, BP_ANY_VALUE},
        {0x25, BP_WRITE_MEM, BP_ANY_VALUE},  {0x3000, BP_READ_MEM, BP_ANY_VALUE},
    };
    // An ASSERT, because the loop below indexes breakpoints by the size of the expected list.
    ASSERT_EQ(breakpoint_count, expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(breakpoints[i].address, expected[i].address);
        EXPECT_EQ(breakpoints[i].type, expected[i].type);
        EXPECT_EQ(breakpoints[i].value, expected[i].value);
    }
}

TEST_F(ScriptTest, WatchesByPrefix) {
    // The numbers are hex: 3fff is 16383, the highest video address accepted, while 4001 is 16385
    // and r:80 is 128, so these two give a box and no watch. The bare "watch" at the end gives
    // neither.
    ASSERT_TRUE(run("watch e010\nwatch p:14000\nwatch V:3fff\nwatch r:1f\nwatch b:100\nwatch v:4001\nwatch r:80\nwatch\n"));
    ASSERT_EQ(watch_count, 5);
    const uint8_t types[5] = {WATCH_LOGICAL, WATCH_PHYSICAL, WATCH_VRAM, WATCH_REG, WATCH_BRAM};
    const uint32_t addresses[5] = {0xE010, 0x14000, 0x3FFF, 0x1F, 0x100};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(watches[i].type, types[i]);
        EXPECT_EQ(watches[i].address, addresses[i]);
    }
    ASSERT_EQ(fake.boxes.size(), 2u);  // v:4001 is above 16383, r:80 above 127
    EXPECT_EQ(fake.boxes[0].text, "Video mem must be 0 to 16383");
    EXPECT_EQ(fake.boxes[1].text, "Reg file must be 0 to 127");
}

TEST_F(ScriptTest, BramOnRemapsAndOffOnlyClears) {
    // The window must show bank FFh before "bram on" runs, otherwise the remapping could not be
    // seen in read_pages.
    write_reg(MMU1, 0xFF);
    ASSERT_TRUE(run("bram on\n"));
    EXPECT_TRUE(bram_enabled);
    EXPECT_EQ(read_pages[2], BRAM + bram_bank * 8192) << "the window showing bank FFh shows BRAM";
    // An unknown argument leaves the switch as it was, and so do the two listing commands.
    ASSERT_TRUE(run("bram maybe\nlist\nnlist\n"));
    EXPECT_TRUE(bram_enabled);
    ASSERT_TRUE(run("BRAM OFF\n"));
    EXPECT_FALSE(bram_enabled);
    EXPECT_EQ(read_pages[2], BRAM + bram_bank * 8192) << "windows keep BRAM until their MMU is written";
}

TEST_F(ScriptTest, ReadLoadsByExtensionFromTheScriptsDirectory) {
    file("kernel.bin", "\x11\x22\x33");
    // The data record holds four bytes, 41h to 44h, for address 0010h. An address in the command
    // is added to the record's: with 2000 the last byte lands at 2000h + 10h + 3 = 2013h.
    file("Prog.HEX", ":0400100041424344F2\n:00000001FF\n");
    file("names.sym", std::string("1000:000 Reset") + std::string(12, ' ') + "\n");
    ASSERT_TRUE(run("rd kernel.bin\n"
                    "rd kernel.bin,c000\n"
                    "rd kernel.bin,p:1FE000\n"
                    "rd Prog.HEX\n"
                    "rd prog.hex,P:100\n"  // another name: no such file, nothing happens
                    "rd Prog.HEX,2000\n"
                    "rd names.sym\n"
                    "rd missing.bin,0\n"));
    EXPECT_EQ(EXTERNAL_ROM[0x0000], 0xFF) << "a binary file without an address loads nothing";
    EXPECT_EQ(EXTERNAL_ROM[0xC000], 0x11);
    EXPECT_EQ(EXTERNAL_ROM[0xC002], 0x33);
    EXPECT_EQ(EXTERNAL_ROM[0x1FE001], 0x22);
    EXPECT_EQ(EXTERNAL_ROM[0x0010], 0x41);
    EXPECT_EQ(EXTERNAL_ROM[0x2013], 0x44);
    // 100h + 10h is where the lower-case name would have put the first byte.
    EXPECT_EQ(EXTERNAL_ROM[0x0110], 0xFF);
    char name[SYMBOL_NAME_SIZE];
    ASSERT_TRUE(find_symbol(0x1000, name));
    // Five characters are compared, so the check holds whether or not the blanks after the name in
    // the file are kept.
    EXPECT_EQ(std::string(name).substr(0, 5), "Reset");
}

// The report names the line of every load that failed, of every binary without an
// address and of every word that is neither a command nor a block; the script runs on.
TEST_F(ScriptTest, TheReportNamesFailedLoadsAndUnknownWordsWithTheirLines) {
    file("kernel.bin", "\x11");
    const std::string script = file("test.cmc",
                                    "rd missing.bin,1000\n"
                                    "; a comment\n"
                                    "rd kernel.bin\n"
                                    "Nothing here\n"
                                    "rd kernel.bin,2000\n"
                                    "rd none.hex\n"
                                    "rd none.sym\n"
                                    "rd none.zxs\n"
                                    "{blk\n"
                                    "}\n"
                                    "blk\n"
                                    "bp 3000\n");
    ScriptReport report;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(run_script_file(script.c_str(), &report));
    testing::internal::GetCapturedStdout();
    // The capture has to be fetched here, as gtest allows one capture of a stream at a time and a
    // second one starts below.
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("neither"), std::string::npos) << "with a report the caller prints";
    EXPECT_EQ(report.failed_loads, (std::vector<std::string>{script + ":1: rd missing.bin,1000", script + ":6: rd none.hex",
                                                             script + ":7: rd none.sym", script + ":8: rd none.zxs"}));
    EXPECT_EQ(report.loads_without_address, std::vector<std::string>{script + ":3: rd kernel.bin"});
    EXPECT_EQ(report.unknown_words,
              std::vector<std::string>{script + ":4: 'Nothing' is neither a command nor a block of this file"});
    EXPECT_EQ(EXTERNAL_ROM[0x2000], 0x11);
    EXPECT_EQ(breakpoint_count, 1) << "the script ran to its end";

    // Without a report the unknown words go to standard error, at most SCRIPT_REPORTS of them.
    std::string many;
    for (int i = 0; i < 30; ++i) many += "huh\n";
    testing::internal::CaptureStderr();
    EXPECT_TRUE(run(many));
    const std::string named = testing::internal::GetCapturedStderr();
    EXPECT_NE(named.find(dir + "test.cmc:1: 'huh' is neither a command nor a block of this file\n"), std::string::npos);
    // Every line break counts, so any other message on standard error would fail this too.
    EXPECT_EQ(std::count(named.begin(), named.end(), '\n'), static_cast<long>(SCRIPT_REPORTS));
}

TEST_F(ScriptTest, ReadOfAStateFile) {
    pc = 0x1234;
    reg_file[MMU1] = 0;
    write_reg(MMU1, 5);
    char name[300];
    std::snprintf(name, sizeof name, "%s", (dir + "saved.zxs").c_str());
    ASSERT_TRUE(save_state(name, sizeof name));
    // save_state wrote this file, not file(), so it is added by hand for TearDown.
    files.push_back(name);
    // The reset puts pc back to 1020h, so the values checked after the script can only come from
    // the state file.
    machine_reset();
    ASSERT_EQ(pc, 0x1020);
    ASSERT_TRUE(run("rd saved.zxs\n"));
    EXPECT_EQ(pc, 0x1234);
    EXPECT_EQ(reg_file[MMU1], 5);
}

TEST_F(ScriptTest, CommentsEmptyLinesAndCrLf) {
    ASSERT_TRUE(run("; a comment\r\n\r\n   \r\n  bp 1000 ; the rest is a comment\r\nbp 2000\t;\r\n;bp 3000\r\n"));
    ASSERT_EQ(breakpoint_count, 2);
    // BP_EXEC shows that the words after the semicolon were not read as an access type.
    EXPECT_EQ(breakpoints[0].type, BP_EXEC);
    EXPECT_EQ(breakpoints[1].address, 0x2000u);
}

TEST_F(ScriptTest, ABlockMetInSequenceIsSkippedAndRunsWhenCalled) {
    // The close of the called block returns to the line after the call, here the end of the file,
    // which still counts as success.
    ASSERT_TRUE(run("{init\nbp 1000\n}\nbp 2000\ninit\n"));
    ASSERT_EQ(breakpoint_count, 2);
    EXPECT_EQ(breakpoints[0].address, 0x2000u);
    EXPECT_EQ(breakpoints[1].address, 0x1000u) << "the call at the last line runs the block";
}

TEST_F(ScriptTest, CallsReturnToTheLineAfterTheCallAndUnknownBlocksArePassedOver) {
    // Both blocks stand below their first call, so a call searches the lines ahead as well. The
    // close of second returns into first, which goes on with 1001h; afterwards the two definitions
    // are skipped in sequence.
    ASSERT_TRUE(run("first\nnothing\nbp 3000\n{first\nbp 1000\nsecond\nbp 1001\n}\n{second\nbp 2000\n}\n"));
    std::vector<uint32_t> order;
    for (unsigned i = 0; i < breakpoint_count; ++i) order.push_back(breakpoints[i].address);
    EXPECT_EQ(order, (std::vector<uint32_t>{0x1000, 0x2000, 0x1001, 0x3000}));
}

TEST_F(ScriptTest, ACallFindsTheFirstLineStartingWithTheBraceAndTheNameInAnyCase) {
    ASSERT_TRUE(run("{INITial\nbp 1111\n}\n{init\nbp 2222\n}\nInit\n"));
    ASSERT_EQ(breakpoint_count, 1);
    EXPECT_EQ(breakpoints[0].address, 0x1111u) << "the line may go on after the name";
}

TEST_F(ScriptTest, AnIndentedBlockIsSkippedInSequenceButNeverCalled) {
    // If the indented block were not skipped, 1111h would be set and its close, with no call
    // pending, would end the script with false.
    ASSERT_TRUE(run("  {init\nbp 1111\n}\ninit\nbp 3333\n"));
    ASSERT_EQ(breakpoint_count, 1);
    EXPECT_EQ(breakpoints[0].address, 0x3333u);
}

TEST_F(ScriptTest, ASkippedBlockEndsAtTheFirstLineBeginningWithTheClose) {
    // Had the skip ended at the indented close, 2222h would be set and the next close would end
    // the script.
    ASSERT_TRUE(run("{a\nbp 1111\n  }\nbp 2222\n}\nbp 3333\n"));
    ASSERT_EQ(breakpoint_count, 1) << "an indented close does not end the skip";
    EXPECT_EQ(breakpoints[0].address, 0x3333u);
}

TEST_F(ScriptTest, ACloseWithoutACallEndsTheScriptWithFalse) {
    // What ran before the stray close stays in effect; nothing after it runs.
    EXPECT_FALSE(run("bp 1000\n}\nbp 2000\n"));
    ASSERT_EQ(breakpoint_count, 1);
    EXPECT_EQ(breakpoints[0].address, 0x1000u);
}

// Blocks b1 .. bn, each calling the next; the script calls b1 and then sets a marker.
std::string call_chain(int n) {
    std::string s = "b1\nbp 9999\n";
    // The last block calls b(n+1), which no line defines, so it is passed over and exactly n calls
    // are pending at the deepest point. The blocks must stand in rising order: a call of b1 takes
    // the first line beginning with "{b1", and "{b10" begins that way too.
    for (int i = 1; i <= n; ++i) s += "{b" + std::to_string(i) + "\nb" + std::to_string(i + 1) + "\n}\n";
    return s;
}

TEST_F(ScriptTest, BlocksThatCallWithoutEndAreStoppedAfterTheRunLimit) {
    // Nineteen blocks each calling the next four times: 4^19 calls, never more than 20 pending.
    std::string s = "b1\nbp 9999\n";
    for (int i = 1; i < 20; ++i) {
        const std::string next = "b" + std::to_string(i + 1) + "\n";
        s += "{b" + std::to_string(i) + "\n" + next + next + next + next + "}\n";
    }
    // The last block calls nothing, which keeps the depth at 20, so the limit on pending calls
    // cannot be what stops this script.
    s += "{b20\n}\n";
    EXPECT_FALSE(run(s));
    EXPECT_EQ(breakpoint_count, 0) << "the script ended inside the call tree";
}

TEST_F(ScriptTest, TwentyPendingCallsAreTheLimit) {
    ASSERT_TRUE(run(call_chain(20)));
    ASSERT_EQ(breakpoint_count, 1);
    // A run does not clear the breakpoints, so the marker of the first chain has to go before the
    // second is judged.
    breakpoint_count = 0;
    EXPECT_FALSE(run(call_chain(21)));
    EXPECT_EQ(breakpoint_count, 0) << "the script ended at the 21st call";
    EXPECT_FALSE(run("{loop\nloop\n}\nloop\n")) << "endless recursion ends too";
}

TEST_F(ScriptTest, OverlongLinesAreCutAt300Characters) {
    // The second command starts after 8 + 300 characters, beyond the cut. If the rest were read as
    // a line of its own, there would be two breakpoints.
    std::string line = "bp 1000 " + std::string(300, ' ') + "bp 2000\n";
    ASSERT_TRUE(run(line));
    ASSERT_EQ(breakpoint_count, 1);
    EXPECT_EQ(breakpoints[0].address, 0x1000u);
}

TEST_F(ScriptTest, DebugModeShowsTheResolvedPath) {
    debug_mode = true;
    ASSERT_TRUE(run("list\n"));
    // "list" shows no box itself, so the only one is the path.
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].caption, "Script path");
    EXPECT_EQ(fake.boxes[0].text.front(), '/');
    EXPECT_NE(fake.boxes[0].text.find("zentrix_script_test/test.cmc"), std::string::npos);
}

TEST_F(ScriptTest, AMissingScriptIsReportedAndFails) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(run_script_file((dir + "none.cmc").c_str()));
    std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "\nFile " + dir + "none.cmc not present\n");
}

}  // namespace
