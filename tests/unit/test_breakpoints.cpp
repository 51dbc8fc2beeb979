// Breakpoints, watches, debug messages and run control, driven through cpu_step with
// the debugger stop answered by the fake host's message pump.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/machine.h"
#include "core/registers.h"
#include "cpu/cpu.h"
#include "debugger/breakpoints.h"
#include "debugger/disasm_view.h"
#include "debugger/format.h"
#include "machine_fixture.h"

namespace {

// Stores straight through the page table, using page a >> 12 and offset a & 0FFFh, so it passes
// none of the breakpoint checks that cpu_write makes. For 0301h that is page 0, offset 301h.
void poke(uint16_t a, uint8_t v) { read_pages[a >> 12][a & 0x0FFF] = v; }

void load(uint16_t a, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) poke(a++, b);
}

// Each test starts with a running machine (as after Run) at 0300h in internal RAM.
class BreakpointTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // One-byte instructions make pc advance by exactly one a step, so tests can name the
        // address of each stop, and execution that runs past a short loaded sequence carries on
        // predictably.
        for (uint16_t a = 0x0300; a < 0x0400; ++a) poke(a, 0xFF);  // NOPs
        pc = 0x0300;
        // Gives run permission and clears the break flag; without it the first cpu_step could wait
        // at 0300h instead of executing.
        debugger_run();
        // While the machine is stopped, each message pump calls on_stop, which plays the part of
        // the user's click. Tests that call debugger_wait themselves replace or clear this hook.
        fake.on_pump = [this] { on_stop(); };
    }

    // Every stop records pc; then the next answer from `answers` is given (Run when none
    // is left).
    void on_stop() {
        stops.push_back(pc);
        // Run is the fallback because a stop that nobody answers would keep debugger_wait pumping
        // without end.
        std::function<void()> answer = debugger_run;
        if (!answers.empty()) {
            // The answer is copied because erase destroys the queued element, and it leaves the
            // queue before being called, so a further pump takes the next one.
            answer = answers.front();
            answers.erase(answers.begin());
        }
        answer();
    }

    // Stopped at pc, as at an execution breakpoint.
    void stopped() {
        // Both variables matter. With the flag alone a running machine still executes one more
        // instruction; with run permission withdrawn as well, the next cpu_step waits before it
        // executes anything.
        break_flag = true;
        run_permission = false;
    }

    // A stop is met and answered inside cpu_step, after which that same call executes its
    // instruction. So n counts instructions, not stops.
    void steps(int n) {
        for (int i = 0; i < n; ++i) cpu_step();
    }

    // Holds one entry for each pump, not for each stop: an answer that neither runs nor steps
    // leaves the machine waiting, and the same pc is recorded again.
    std::vector<uint16_t> stops;
    std::vector<std::function<void()>> answers;
};

// ---- The table ----

TEST_F(BreakpointTest, AddIgnoresTypeZeroAndDuplicatesAndOpensTheWindowOnRequest) {
    add_breakpoint(0x1234, BP_FAULT, BP_ANY_VALUE, true);
    EXPECT_EQ(breakpoint_count, 0);
    EXPECT_TRUE(fake.calls.empty()) << "type 0 does nothing at all";

    add_breakpoint(0x1234, BP_EXEC, BP_ANY_VALUE, true);
    // A duplicate is judged by address and type alone. The different value 12h does not make this
    // a new entry, and the call neither opens the window nor refreshes, as the two recorded calls
    // below show.
    add_breakpoint(0x1234, BP_EXEC, 0x12, true);
    EXPECT_EQ(breakpoint_count, 1);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"open_breakpoint_window", "refresh_debug_windows"}));

    add_breakpoint(0x1234, BP_READ_MEM, 0x41, false);  // another type at the same address
    EXPECT_EQ(breakpoint_count, 2);
    EXPECT_EQ(breakpoints[1].type, BP_READ_MEM);
    EXPECT_EQ(breakpoints[1].value, 0x41);
    EXPECT_EQ(fake.count("open_breakpoint_window"), 1);
}

TEST_F(BreakpointTest, TheFiveHundredAndThirteenthIsDroppedAndIndexesAreChecked) {
    // Addresses 0 to 512 are offered and 0 to 511 kept. The last one is dropped without a message
    // box but still causes a refresh, hence 513 refreshes for 512 entries.
    for (uint32_t a = 0; a < 513; ++a) add_breakpoint(a, BP_EXEC, BP_ANY_VALUE, false);
    EXPECT_EQ(breakpoint_count, 512);
    EXPECT_EQ(breakpoints[511].address, 511u);
    EXPECT_EQ(fake.count("refresh_debug_windows"), 513);
    EXPECT_TRUE(fake.boxes.empty());

    // Index 512 equals the count, so it is the first index out of range.
    remove_breakpoint(512);
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].text, "Bad index while removing bp");
    EXPECT_EQ(fake.boxes[0].caption, "Error");
    EXPECT_EQ(fake.boxes[0].style, BOX_OK | BOX_EXCLAMATION);
    EXPECT_EQ(breakpoint_count, 512);

    remove_breakpoint(0);
    EXPECT_EQ(breakpoint_count, 511);
    EXPECT_EQ(breakpoints[0].address, 1u) << "later entries move up";
    // Entry i now holds what entry i + 1 held, so the last entry, 511, is found at index 510.
    EXPECT_EQ(breakpoints[510].address, 511u);
}

// Lookup and removal do not match the same entries: the lookup accepts the read breakpoint at
// 2010h, while removal by address takes execution types only and leaves it in place.
TEST_F(BreakpointTest, ExecutionBreakpointsAreFoundAndRemovedByLogicalOrPhysicalAddress) {
    write_reg(MMU1, 5);  // 2000h shows physical A000h
    add_breakpoint(0x2010, BP_READ_MEM, BP_ANY_VALUE, false);
    add_breakpoint(0xA020, BP_EXEC_PHYSICAL, BP_ANY_VALUE, false);
    add_breakpoint(0x2030, BP_EXEC, BP_ANY_VALUE, false);
    EXPECT_TRUE(has_exec_breakpoint(BP_EXEC, 0x2010)) << "any type of entry counts";
    // The caller passes a logical address and the lookup translates it: MMU1 = 5 gives 5 * 2000h =
    // A000h, plus offset 20h is A020h. Asked for as BP_EXEC, 2020h is compared untranslated and
    // finds nothing.
    EXPECT_TRUE(has_exec_breakpoint(BP_EXEC_PHYSICAL, 0x2020));
    EXPECT_FALSE(has_exec_breakpoint(BP_EXEC, 0x2020));
    EXPECT_TRUE(has_exec_breakpoint(BP_EXEC, 0x2030));
    EXPECT_FALSE(has_exec_breakpoint(BP_EXEC_PHYSICAL, 0x0300)) << "no physical address outside the banks";

    remove_exec_breakpoint_at(0x2010);  // only a read breakpoint there
    EXPECT_EQ(breakpoint_count, 3);
    remove_exec_breakpoint_at(0x2020);  // by its physical address
    ASSERT_EQ(breakpoint_count, 2);
    EXPECT_EQ(breakpoints[1].address, 0x2030u);
    remove_exec_breakpoint_at(0x2030);
    EXPECT_EQ(breakpoint_count, 1);
}

TEST_F(BreakpointTest, WindowTextsOfEveryKind) {
    struct Case {
        Breakpoint bp;
        const char* address;
        const char* conditions;
    };
    // Logical, VRAM and register addresses get four digits, physical and BRAM addresses six. A
    // value prints its low byte only, so 1FFh shows as FFh, unless it is BP_ANY_VALUE.
    for (const Case& c : std::vector<Case>{
             {{0x1234, BP_EXEC, BP_ANY_VALUE}, "1234h", "EXE"},
             {{0x14000, BP_EXEC_PHYSICAL, BP_ANY_VALUE}, "014000h", "EXE PHYSICAL"},
             {{0x14000, BP_EXEC_PHYSICAL | BP_DISABLED, BP_ANY_VALUE}, "014000h", "(Disabled) EXE PHYSICAL"},
             {{0x2000, BP_READ_MEM, 0x41}, "2000h", "RD MEM 41h"},
             {{0x2000, BP_WRITE_MEM, BP_ANY_VALUE}, "2000h", "WR MEM (any)"},
             {{0x0100, BP_READ_VRAM, 0x1FF}, "0100h", "RD VRAM FFh"},
             {{0x0100, BP_WRITE_VRAM, 0}, "0100h", "WR VRAM 00h"},
             {{0x002B, BP_READ_REG, BP_ANY_VALUE}, "002Bh", "RD REG (any)"},
             {{0x002B, BP_WRITE_REG, 7}, "002Bh", "WR REG 07h"},
             {{0x10, BP_READ_BRAM, BP_ANY_VALUE}, "000010h", "RD BRAM (any)"},
             {{0x10, BP_WRITE_BRAM, BP_ANY_VALUE}, "000010h", "WR BRAM (any)"},
             {{0x1FFFFF, BP_READ_PMEM, BP_ANY_VALUE}, "1FFFFFh", "RD PMEM (any)"},
             {{0x1FFFFF, BP_WRITE_PMEM, 0x80}, "1FFFFFh", "WR PMEM 80h"},
             {{0x0000, BP_FAULT, BP_ANY_VALUE}, "0000h", "FAULT (0)"},
             {{0x0000, 0x0C, BP_ANY_VALUE}, "0000h", "UNDEFINED"},
         }) {
        SCOPED_TRACE(c.conditions);
        char text[64];
        breakpoint_address_text(text, sizeof text, c.bp);
        EXPECT_STREQ(text, c.address);
        breakpoint_conditions_text(text, sizeof text, c.bp);
        EXPECT_STREQ(text, c.conditions);
    }
}

// ---- Execution breakpoints and the stop ----

TEST_F(BreakpointTest, AnExecutionBreakpointStopsBeforeTheInstructionAndStepRunsExactlyOne) {
    EXTERNAL_ROM[0x1234] = 0xC3;  // MOV r03h,#44h at logical 1234h (ROM bank 0)
    EXTERNAL_ROM[0x1235] = 0x44;
    EXTERNAL_ROM[0x1236] = 0xFF;
    EXTERNAL_ROM[0x1237] = 0xFF;
    EXTERNAL_ROM[0x1238] = 0xFF;
    pc = 0x1234;
    add_breakpoint(0x1234, BP_EXEC, BP_ANY_VALUE, false);
    // A start value that differs from the expected 00h shows whether the first answer ran at all.
    uint8_t r3_at_stop = 0xEE;
    // The first stop records r3 and steps, the second steps, and the third finds the queue empty
    // and gets Run.
    answers = {[&] {
                   r3_at_stop = working_reg(3);
                   debugger_step();
               },
               debugger_step};
    // Each of the three calls stops once and then executes: the two-byte MOV at 1234h, then the
    // NOPs at 1236h and 1237h.
    steps(3);
    EXPECT_EQ(stops, (std::vector<uint16_t>{0x1234, 0x1236, 0x1237}));
    EXPECT_EQ(r3_at_stop, 0x00) << "stopped before the instruction ran";
    EXPECT_EQ(working_reg(3), 0x44);
    EXPECT_EQ(fake.count("refresh_debug_windows"), 4) << "one at the add, one at every stop";
}

TEST_F(BreakpointTest, PhysicalExecutionBreakpointFollowsTheBank) {
    // Both banks hold the same NOPs, so the two runs differ only in the physical address behind
    // 2012h.
    for (uint32_t p = 0xA010; p < 0xA014; ++p) EXTERNAL_ROM[p] = 0xFF;
    for (uint32_t p = 0xC010; p < 0xC014; ++p) EXTERNAL_ROM[p] = 0xFF;
    add_breakpoint(0xA012, BP_EXEC_PHYSICAL, BP_ANY_VALUE, false);
    write_reg(MMU1, 6);  // 2012h is physical C012h: no stop
    pc = 0x2010;
    steps(4);
    EXPECT_TRUE(stops.empty());
    write_reg(MMU1, 5);  // now it is A012h
    // Four NOPs have moved pc on to 2014h, so it goes back to pass 2012h again.
    pc = 0x2010;
    steps(4);
    EXPECT_EQ(stops, (std::vector<uint16_t>{0x2012}));
}

TEST_F(BreakpointTest, ViewPcFollowsTheStopAndTheWindowsAreRefreshed) {
    view_pc = true;
    view_address = 0;
    add_breakpoint(0x0302, BP_EXEC, BP_ANY_VALUE, false);
    // Two steps execute the NOPs at 0300h and 0301h; the third stops at 0302h before executing.
    steps(3);
    EXPECT_EQ(view_address, 0x0302);
    view_pc = false;
    view_address = 0;
    // The same stop is reached again, this time with view_pc off, so view_address must keep its 0.
    pc = 0x0300;
    steps(3);
    EXPECT_EQ(view_address, 0);
    view_pc = true;
}

// ---- Data breakpoints ----

TEST_F(BreakpointTest, ReadBreakpointValueConditions) {
    load(0x0300, {0x38, 0x80, 0x20, 0x00});  // MOV r00h,2000h (physical 0000h)
    struct Case {
        uint16_t value;
        uint8_t byte;
        bool fires;
    };
    // Only the low byte of the condition is compared, so 141h fires on 41h. BP_ANY_VALUE is tested
    // as a whole word and accepts whatever was read.
    for (const Case& c : std::vector<Case>{{0x41, 0x41, true}, {0x41, 0x42, false}, {BP_ANY_VALUE, 0x42, true},
                                           {0x141, 0x41, true}}) {
        SCOPED_TRACE(testing::Message() << c.value << " " << int(c.byte));
        // Emptying the table comes before the add: every case uses the same address and type, so
        // the add would otherwise be refused as a duplicate and keep the earlier value.
        breakpoint_count = 0;
        break_flag = false;
        add_breakpoint(0x2000, BP_READ_MEM, c.value, false);
        EXTERNAL_ROM[0x0000] = c.byte;
        pc = 0x0300;
        cpu_step();
        // The flag is set while the instruction executes. The stop itself would come in a later
        // cpu_step, which this loop never reaches.
        EXPECT_EQ(break_flag, c.fires);
    }
}

TEST_F(BreakpointTest, PhysicalReadBreakpointThroughEveryWindowThatShowsIt) {
    add_breakpoint(0x14000, BP_READ_PMEM, BP_ANY_VALUE, false);
    // Bank 0Ah starts at 0Ah * 2000h = 14000h, so logical 2000h now shows the watched byte. With
    // the same value in MMU2 the byte appears at 4000h instead.
    write_reg(MMU1, 0x0A);
    check_mem_read_bp(0x2000, 0);
    EXPECT_TRUE(break_flag);
    break_flag = false;
    write_reg(MMU1, 0);
    write_reg(MMU2, 0x0A);
    check_mem_read_bp(0x2000, 0);
    EXPECT_FALSE(break_flag);
    check_mem_read_bp(0x4000, 0);
    EXPECT_TRUE(break_flag);
    break_flag = false;
    check_mem_write_bp(0x4000, 0);
    EXPECT_FALSE(break_flag) << "a read breakpoint ignores writes";

    // MMU1 is still 0 here, so 2000h does show physical 0 and is left out of the addresses tried
    // below.
    breakpoints[0].address = 0;  // physical 0 is never reached from page 0 or E000h-FFFFh
    for (uint16_t a : {uint16_t{0x0000}, uint16_t{0x0FFF}, uint16_t{0xE000}}) check_mem_read_bp(a, 0);
    EXPECT_FALSE(break_flag);
}

// The disabled bit is part of the type byte, so a disabled entry simply equals no type being
// looked for. The VRAM and BRAM entries share the number 2000h but belong to other address spaces.
TEST_F(BreakpointTest, TypesAreComparedAsWholeBytes) {
    add_breakpoint(0x2000, BP_READ_MEM | BP_DISABLED, BP_ANY_VALUE, false);
    add_breakpoint(0x2000, BP_READ_VRAM, BP_ANY_VALUE, false);
    add_breakpoint(0x2000, BP_READ_BRAM, BP_ANY_VALUE, false);
    check_mem_read_bp(0x2000, 0);
    EXPECT_FALSE(break_flag);
}

TEST_F(BreakpointTest, ADataBreakpointStopsAfterTheNextInstruction) {
    load(0x0300, {0x38, 0x80, 0x20, 0x00});  // MOV r00h,2000h, then NOPs
    add_breakpoint(0x2000, BP_READ_MEM, BP_ANY_VALUE, false);
    // The MOV at 0300h sets the flag, the NOP at 0304h still executes, the third step stops at
    // 0305h and is answered with Run, and the fourth carries on.
    steps(4);
    EXPECT_EQ(stops, (std::vector<uint16_t>{0x0305}));
}

TEST_F(BreakpointTest, RegisterBreakpointsOnReadsAndWrites) {
    load(0x0300, {0x58, 0x41, 0x2B,    // MOV R2Bh,#41h: writes UARTT
                  0xB0, 0x10,          // MOV r00h,R10h: reads IE0
                  0x58, 0x42, 0x03});  // MOV R03h,#42h: a working register, a memory write
    add_breakpoint(UARTT, BP_WRITE_REG, 0x41, false);
    cpu_step();
    EXPECT_TRUE(break_flag);

    breakpoint_count = 0;
    // A flag left set would send the next cpu_step into the stopped wait instead of straight to
    // the instruction.
    break_flag = false;
    add_breakpoint(UARTT, BP_WRITE_REG, 0x40, false);
    add_breakpoint(IE0, BP_WRITE_REG, BP_ANY_VALUE, false);
    pc = 0x0300;
    cpu_step();
    EXPECT_FALSE(break_flag) << "another value, or a write breakpoint elsewhere";
    add_breakpoint(IE0, BP_READ_REG, BP_ANY_VALUE, false);
    // pc is at 0303h after the first MOV, so this step executes the read of IE0.
    cpu_step();
    EXPECT_TRUE(break_flag);

    breakpoint_count = 0;
    break_flag = false;
    add_breakpoint(0x0003, BP_WRITE_REG, BP_ANY_VALUE, false);
    pc = 0x0305;
    cpu_step();
    EXPECT_FALSE(break_flag) << "R0-R15 are tested as memory";
    // The write to r03h is seen as a memory write to address 0003h, so a memory breakpoint catches
    // it where the register breakpoint of the same number did not.
    add_breakpoint(0x0003, BP_WRITE_MEM, 0x42, false);
    pc = 0x0305;
    cpu_step();
    EXPECT_TRUE(break_flag);
}

// ---- Step Over ----

TEST_F(BreakpointTest, StepOverRunsACallToItsEndAndRemovesItsBreakpoint) {
    load(0x0300, {0x49, 0x04, 0x00});  // CALL 0400h
    load(0x0400, {0xC3, 0x07, 0xF8});  // MOV r03h,#07h; RET
    // CALL pushes its return address, so the stack pointer needs a value before the machine moves.
    reg_file[SPL] = 0xF0;
    stopped();
    // The second answer only checks r03h and does not let the machine go, so the wait pumps again,
    // records 0303h once more and then gets Run. That is why the number of stops is tested as at
    // least two.
    answers = {debugger_step_over, [] { EXPECT_EQ(working_reg(3), 0x07) << "the call has run"; }};
    steps(5);
    ASSERT_GE(stops.size(), 2u);
    EXPECT_EQ(stops[0], 0x0300);
    EXPECT_EQ(stops[1], 0x0303);
    EXPECT_EQ(breakpoint_count, 0) << "the temporary breakpoint is gone";
    EXPECT_FALSE(step_over_target.active);
}

TEST_F(BreakpointTest, StepOverPlacesAPhysicalBreakpointAfterBankedCode) {
    write_reg(MMU1, 3);
    pc = 0x2000;  // CALS 1234h at physical 6000h
    EXTERNAL_ROM[0x6000] = 0xE2;
    EXTERNAL_ROM[0x6001] = 0x34;
    // Called directly, without cpu_step, so no instruction executes and the temporary breakpoint
    // can be examined before it is used. CALS takes two bytes, so it lands on 6000h + 2 = 6002h.
    debugger_step_over();
    ASSERT_EQ(breakpoint_count, 1);
    EXPECT_EQ(breakpoints[0].type, BP_EXEC_PHYSICAL);
    EXPECT_EQ(breakpoints[0].address, 0x6002u);
    EXPECT_TRUE(step_over_target.active);
    EXPECT_EQ(step_over_target.kind, 1);
    // Stepping over a call means running on to the temporary breakpoint, so the flag is cleared
    // and run permission given.
    EXPECT_FALSE(break_flag);
    EXPECT_TRUE(run_permission);
}

TEST_F(BreakpointTest, StepOverKeepsABreakpointTheUserHadSetThere) {
    load(0x0300, {0x49, 0x04, 0x00});
    load(0x0400, {0xF8});
    reg_file[SPL] = 0xF0;
    // This entry already stands where the step over wants to stop. It must serve as the stopping
    // point and still be in the table afterwards, unlike a temporary one.
    add_breakpoint(0x0303, BP_EXEC, BP_ANY_VALUE, false);
    stopped();
    answers = {debugger_step_over};
    steps(4);
    EXPECT_EQ(stops, (std::vector<uint16_t>{0x0300, 0x0303}));
    ASSERT_EQ(breakpoint_count, 1);
    EXPECT_EQ(breakpoints[0].address, 0x0303u);
}

TEST_F(BreakpointTest, StepOverRunsABackwardLoopButStepsAForwardBranch) {
    load(0x0300, {0xC2, 0x03,    // MOV r02h,#03h
                  0x72, 0xFE,    // DBNZ r02h,0302h
                  0xD8, 0x02,    // BR T,0308h (forward)
                  0xFF, 0xFF, 0xFF});
    add_breakpoint(0x0302, BP_EXEC, BP_ANY_VALUE, false);
    // The table is cleared before the step over: left in place, the breakpoint at 0302h would stop
    // every pass of the loop, and cleared afterwards, the temporary breakpoint would go with it.
    answers = {[] { breakpoint_count = 0; debugger_step_over(); }, debugger_step_over};
    // One step for the MOV, three for DBNZ as r02h goes 3, 2, 1, 0, and one for the branch; the
    // sixth stops at 0308h and two are to spare.
    steps(8);
    ASSERT_GE(stops.size(), 3u);
    EXPECT_EQ(stops[0], 0x0302);
    EXPECT_EQ(stops[1], 0x0304) << "the whole loop ran";
    EXPECT_EQ(working_reg(2), 0x00);
    EXPECT_EQ(stops[2], 0x0308) << "a forward branch is a single step";
}

TEST_F(BreakpointTest, StepOverOfAnOrdinaryInstructionIsAStep) {
    stopped();
    answers = {debugger_step_over, debugger_step_over};
    steps(2);
    EXPECT_EQ(stops, (std::vector<uint16_t>{0x0300, 0x0301}));
    // A plain instruction is stepped without a temporary breakpoint, so there is nothing to clean
    // up.
    EXPECT_EQ(breakpoint_count, 0);
}

// ---- The stop and quitting ----

TEST_F(BreakpointTest, AQuitMessageWhileStoppedEndsTheWait) {
    fake.on_pump = nullptr;
    fake.pump_quit = true;
    debugger_stop();
    // debugger_stop leaves the run permission given in SetUp, so it is withdrawn here to make
    // debugger_wait really wait.
    run_permission = false;
    debugger_wait();
    EXPECT_TRUE(quit_requested);
    EXPECT_EQ(fake.pump_count, 1);
    EXPECT_FALSE(run_permission);
}

TEST_F(BreakpointTest, TheStoppedWaitSleepsBetweenPumps) {
    // Three pumps find nothing; the fourth carries the Run click.
    fake.on_pump = [] {
        if (fake.pump_count == 4) debugger_run();
    };
    debugger_stop();
    run_permission = false;
    debugger_wait();
    EXPECT_EQ(fake.pump_count, 4);
    EXPECT_EQ(fake.wait_count, 3) << "a wait between pumps, none after the one that lets it run";
    // A wait of zero milliseconds would turn the stopped loop into a busy loop.
    for (uint32_t ms : fake.waits) EXPECT_GT(ms, 0u);
    EXPECT_TRUE(run_permission);
}

TEST_F(BreakpointTest, NoSleepAfterAPumpThatQuitsOrLetsTheMachineRun) {
    // Variant 0 has the pump itself report quit, 1 sets quit_requested from a message handler, and
    // 2 gives permission by Step.
    for (int variant = 0; variant < 3; ++variant) {
        fake_host_reset();
        // The earlier variants end with this set, and a wait that begins with it set does not pump
        // at all.
        quit_requested = false;
        fake.pump_quit = variant == 0;
        fake.on_pump = [variant] {
            if (variant == 1) quit_requested = true;
            if (variant == 2) debugger_step();
        };
        debugger_stop();
        run_permission = false;
        debugger_wait();
        EXPECT_EQ(fake.pump_count, 1) << variant;
        EXPECT_EQ(fake.wait_count, 0) << variant;
    }
}

TEST_F(BreakpointTest, TheWaitEndsWhenQuitIsRequestedFromOutside) {
    fake.on_pump = [] { quit_requested = true; };
    debugger_stop();
    run_permission = false;
    debugger_wait();
    EXPECT_EQ(fake.pump_count, 1);
    fake.on_pump = nullptr;
    debugger_wait();  // already quitting: no pumping at all
    EXPECT_EQ(fake.pump_count, 1);
}

TEST_F(BreakpointTest, StopSetsTheFlagAndRunClearsIt) {
    debugger_stop();
    EXPECT_TRUE(break_flag);
    // The first step executes the NOP at 0300h, and the second stops at 0301h, where the default
    // answer Run clears the flag.
    steps(2);
    EXPECT_EQ(stops, (std::vector<uint16_t>{0x0301})) << "a running machine stops one instruction later";
    EXPECT_FALSE(break_flag);
}

// ---- Debug messages ----

TEST_F(BreakpointTest, DebugMessageTextsInBothFormats) {
    fake.on_pump = nullptr;
    debug_mbox(MBOX_WRITE_ROM, 0x1234);
    debug_mbox(MBOX_ILLEGAL_INSTRUCTION, 0x0300);
    // In decimal the logical address is padded to five digits and the physical one to seven: 1234h
    // is 4660, shown as 04660 and 0004660.
    hex_display = false;
    debug_mbox(MBOX_WRITE_ROM, 0x1234);
    ASSERT_EQ(fake.boxes.size(), 3u);
    EXPECT_EQ(fake.boxes[0].text, "Write to ROM address: 1234h (001234h)");
    EXPECT_EQ(fake.boxes[1].text, "Illegal instruction at: 0300h (000300h)");
    EXPECT_EQ(fake.boxes[2].text, "Write to ROM address: 04660 (0004660)");
    for (const FakeBox& b : fake.boxes) {
        EXPECT_EQ(b.caption, "Debug MBOX");
        EXPECT_EQ(b.style, BOX_OK | BOX_EXCLAMATION);
    }
    EXPECT_TRUE(break_flag);
}

TEST_F(BreakpointTest, AWriteToRomWithTheMessageOnStopsAfterTheNextInstruction) {
    mbox_wrrom = true;
    load(0x0300, {0x39, 0x80, 0x20, 0x00});  // MOV 2000h,r00h
    // The MOV is four bytes long. It raises the message, the NOP at 0304h still executes, and the
    // third step stops at 0305h.
    steps(3);
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].text, "Write to ROM address: 2000h (002000h)");
    EXPECT_EQ(stops, (std::vector<uint16_t>{0x0305}));
}

TEST_F(BreakpointTest, IllegalInstructionMessageGivesTheOpcodeAddress) {
    mbox_illegalinst = true;
    load(0x0300, {0x59});
    cpu_step();
    ASSERT_EQ(fake.boxes.size(), 1u);
    // The message names the address where the opcode was fetched, not the pc after it.
    EXPECT_EQ(fake.boxes[0].text, "Illegal instruction at: 0300h (000300h)");
    EXPECT_TRUE(break_flag);
}

// ---- Watches ----

TEST_F(BreakpointTest, WatchesOpenTheirWindowAndRefuseOutOfRangeAddresses) {
    // Each limit is tried with its last accepted and first refused address. Refused watches open
    // the window too, hence five openings for three entries.
    add_watch(WATCH_REG, 127);
    add_watch(WATCH_REG, 128);
    add_watch(WATCH_VRAM, 16383);
    add_watch(WATCH_VRAM, 16384);
    add_watch(WATCH_PHYSICAL, 0x1FFFFF);
    EXPECT_EQ(fake.count("open_watch_window"), 5);
    ASSERT_EQ(watch_count, 3);
    EXPECT_EQ(watches[1].type, WATCH_VRAM);
    EXPECT_EQ(watches[1].address, 16383u);
    ASSERT_EQ(fake.boxes.size(), 2u);
    EXPECT_EQ(fake.boxes[0].text, "Reg file must be 0 to 127");
    EXPECT_EQ(fake.boxes[1].text, "Video mem must be 0 to 16383");
    EXPECT_EQ(fake.boxes[1].caption, "Error");
    EXPECT_EQ(fake.boxes[1].style, BOX_OK | BOX_EXCLAMATION);

    remove_watch(3);
    EXPECT_EQ(fake.boxes.back().text, "Bad index while removing watch");
    EXPECT_EQ(fake.boxes.back().caption, "Error");
    remove_watch(0);
    ASSERT_EQ(watch_count, 2);
    EXPECT_EQ(watches[0].type, WATCH_VRAM);

    // Two watches are left, so 510 of these fit and the rest are dropped.
    for (unsigned i = 0; i < 600; ++i) add_watch(WATCH_LOGICAL, i);
    EXPECT_EQ(watch_count, 512);
}

TEST_F(BreakpointTest, WatchLines) {
    reg_file[IE1] = 0x07;
    EXTERNAL_RAM[0x0010] = 0x5A;
    VIDEO_RAM[0x0001] = 0x33;
    EXTERNAL_ROM[0x14000] = 0x44;
    BRAM[0x10] = 0x66;
    struct Case {
        Watch w;
        const char* line;
    };
    // A VRAM address wraps at 16 KB, so 4001h reads and shows 0001h. Register and logical lines
    // end in a blank, the others do not.
    for (const Case& c : std::vector<Case>{{{0x11, WATCH_REG}, "R:R11h=07h "},
                                           {{0xE010, WATCH_LOGICAL}, "L:[E010h]=5Ah "},
                                           {{0x4001, WATCH_VRAM}, "V:[0001h]=33h"},
                                           {{0x14000, WATCH_PHYSICAL}, "P:[014000h]=44h"},
                                           {{0x10, WATCH_BRAM}, "B:[000010h]=66h"}}) {
        char line[64];
        watch_line_text(line, sizeof line, c.w);
        EXPECT_STREQ(line, c.line);
    }
    // With labels on, the register's name replaces its number, padded on the left to six
    // characters.
    rf_labels = true;
    char line[64];
    watch_line_text(line, sizeof line, {0x11, WATCH_REG});
    EXPECT_STREQ(line, "R:   IE1=07h ");
}

}  // namespace
