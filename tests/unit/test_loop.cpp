// The emulation loop: lines and frames from cycles, the overshoot carry, the mid-line
// and end-of-line timer steps, the clock timer, the LCDC request, the serial poll lines,
// the frame-end calls and the end of the loop; the switch between the loop's plain
// fetch-and-dispatch and the full step when a hook is turned on while it runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/interrupts.h"
#include "core/loop.h"
#include "core/serial.h"
#include "cpu_harness.h"
#include "debugger/breakpoints.h"
#include "debugger/trace.h"
#include "temp_dir.h"
#include "video/pcx.h"

namespace {

constexpr uint16_t TIMER1_HANDLER = 0x4100;
constexpr uint16_t TIMER0_HANDLER = 0x4200;
constexpr uint16_t LCDC_HANDLER = 0x4300;

class LoopTest : public CpuTest {
protected:
    void SetUp() override {
        CpuTest::SetUp();
        line_cycles = next_event = LINE_CYCLES;
        reg_file[SPL] = 0x80;
        pc = 0x0300;
        poke_word(0x1012, TIMER1_HANDLER);
        poke_word(0x1002, TIMER0_HANDLER);
        poke_word(0x100E, LCDC_HANDLER);
    }
    // n whole lines through the housekeeping, as the loop would run them with no timer due.
    void run_lines(unsigned n) {
        for (unsigned i = 0; i < n; ++i) {
            cycle_counter = line_cycles;
            loop_housekeeping();
            if (fake.calls.size() > 100000) fake.calls.clear();
        }
    }
    // The housekeeping of the instruction boundary at which cycle_counter is cc.
    void boundary_at(uint16_t cc) {
        cycle_counter = cc;
        if (cycle_counter >= next_event) loop_housekeeping();
    }
    void start_timer1(int32_t counter, int32_t reload) {
        tm1_running = true;
        tm1_counter = counter;
        tm1_reload = reload;
    }
    void start_timer0(int32_t counter, int32_t reload) {
        tm0_running = true;
        tm0_counter = counter;
        tm0_reload = reload;
    }
    // Runs the real loop on a halted CPU (2 cycles a step) until `stop` says so at a pump.
    template <typename Stop>
    void run_loop_halted(Stop stop) {
        halt_state = 1;
        fake.on_pump = [&] {
            if (stop()) quit_requested = true;
        };
        emulation_loop();
    }
};

TEST_F(LoopTest, HousekeepingEvery318CyclesAndFrameEvery262Lines) {
    std::vector<uint16_t> counters, lines;
    run_loop_halted([&] {
        counters.push_back(cycle_counter);
        lines.push_back(line_count);
        return counters.size() == 2 * 262 + 10;
    });
    for (size_t i = 0; i < counters.size(); ++i) {
        ASSERT_EQ(counters[i], 318) << "pump " << i;
        ASSERT_EQ(lines[i], i % 262) << "pump " << i;
    }
    EXPECT_EQ(fake.count("update_screen"), 2);
    EXPECT_EQ(line_count, 10);
    EXPECT_EQ(cycle_counter, 2);  // the step after the last housekeeping ran, then the loop ended
}

TEST_F(LoopTest, OvershootOfTheLastInstructionCarriesIntoTheNextLine) {
    cycle_counter = 325;
    loop_housekeeping();
    EXPECT_EQ(cycle_counter, 7);
    EXPECT_EQ(line_count, 1);
    EXPECT_EQ(next_event, 318);
}

TEST_F(LoopTest, OvershootCarriesInTheRealLoop) {
    load_code(0x0300, {0xD8, 0xFE});  // BR T onto itself: 8 cycles a step
    std::vector<uint16_t> counters;
    fake.on_pump = [&] {
        counters.push_back(cycle_counter);
        if (counters.size() == 3) quit_requested = true;
    };
    emulation_loop();
    EXPECT_EQ(counters, (std::vector<uint16_t>{320, 322, 324}));
}

TEST_F(LoopTest, QuitEndsTheLoopAfterTheCurrentStep) {
    fake.pump_quit = true;  // the pump reports a quit message
    halt_state = 1;
    cycle_counter = 318;
    emulation_loop();
    EXPECT_TRUE(quit_requested);
    EXPECT_EQ(fake.pump_count, 1);
    EXPECT_EQ(line_count, 1);
    EXPECT_EQ(cycle_counter, 2);
}

TEST_F(LoopTest, QuitEndsARunningLoopAfterOneMoreInstruction) {
    load_code(0x0300, {0xFF, 0xFF, 0xFF, 0xFF});  // NOPs, 2 cycles each
    fake.pump_quit = true;
    cycle_counter = 318;
    const uint64_t before = instructions_executed;
    emulation_loop();
    EXPECT_EQ(fake.pump_count, 1);
    EXPECT_EQ(instructions_executed - before, 1u);
    EXPECT_EQ(pc, 0x0301);
    EXPECT_EQ(cycle_counter, 2);
}

TEST_F(LoopTest, NoStepRunsWhenQuitIsAlreadyRequested) {
    quit_requested = true;
    cycle_counter = 318;
    emulation_loop();
    EXPECT_EQ(cycle_counter, 318);
    EXPECT_EQ(fake.pump_count, 0);
}

// The illegal-instruction vector points at an illegal opcode: every step enters the NMI
// handler again and charges nothing, so no line ever ends. The loop still pumps the
// messages after 4,096 of them, in the plain run, in the full step (a trace open) and in
// the loop's dispatch with memory hooks (BRAM on), and a quit then ends it.
TEST_F(LoopTest, IllegalHandlerThatIsIllegalStillLetsMessagesThrough) {
    enum Way { PLAIN_RUN, FULL_STEP, MEMORY_HOOKS };
    for (const Way way : {PLAIN_RUN, FULL_STEP, MEMORY_HOOKS}) {
        machine_fixture_reset();
        install_nmi_vector();
        poke(NMI_HANDLER, 0x59);  // illegal opcode
        pc = NMI_HANDLER;
        reg_file[SPL] = 0x80;
        cycle_counter = 10;
        TempCurrentDirectory dir("loop_");
        trace_options = TRACE_ALL | TRACE_INT;
        if (way == FULL_STEP) {
            ASSERT_TRUE(open_trace("still.log"));
        }
        bram_enabled = way == MEMORY_HOOKS;
        uint64_t at_pump = 0;
        const uint64_t before = instructions_executed;
        fake.on_pump = [&] {
            at_pump = instructions_executed - before;
            quit_requested = true;
        };
        emulation_loop();
        EXPECT_EQ(fake.pump_count, 1) << "way " << way;
        EXPECT_EQ(at_pump, 4096u) << "way " << way;
        EXPECT_EQ(instructions_executed - before, 4097u) << "way " << way << ": one more step after the quit";
        EXPECT_EQ(cycle_counter, 10) << "way " << way;
        EXPECT_EQ(pc, NMI_HANDLER);
        close_trace();
    }
}

TEST_F(LoopTest, Timer1DueWithinTheLineIsEnteredAtOnce) {
    start_timer1(418, 500);
    run_lines(1);
    EXPECT_EQ(tm1_counter, 100);
    EXPECT_EQ(next_event, 100);  // counter value itself, cycle_counter being 0

    boundary_at(98);
    EXPECT_EQ(fake.pump_count, 1);  // not yet
    reg_file[IE1] = 0x40;
    reg_file[PS1] = FLAG_I;
    boundary_at(101);
    EXPECT_EQ(fake.pump_count, 2);
    EXPECT_EQ(tm1_counter, 500);
    EXPECT_EQ(pc, TIMER1_HANDLER);
    EXPECT_EQ(reg_file[IR1] & 0x40, 0);  // taken by the entry
    EXPECT_EQ(next_event, 318);
    EXPECT_EQ(cycle_counter, 101);  // a mid-line step does not end the line

    boundary_at(318);
    EXPECT_EQ(tm1_counter, 500 - 318);
    EXPECT_EQ(line_count, 2);
}

TEST_F(LoopTest, Timer1IsCountedAndEnteredBeforeTimer0) {
    start_timer1(418, 1000);
    start_timer0(418, 1000);
    run_lines(1);
    EXPECT_EQ(next_event, 100);
    reg_file[IE0] = 0x40;
    reg_file[IE1] = 0x40;
    reg_file[PS1] = FLAG_I;
    boundary_at(100);
    EXPECT_EQ(pc, TIMER1_HANDLER);
    EXPECT_EQ(reg_file[IR1] & 0x40, 0);
    EXPECT_EQ(reg_file[IR0] & 0x40, 0x40);  // requested, left pending by the cleared I flag
    EXPECT_EQ(tm0_counter, 1000);
}

struct NextEventCase {
    int32_t tm1, tm0;  // counters at the start of the line; 0 = that timer stopped
    uint16_t next;
};

TEST_F(LoopTest, NextEventIsTheSmallerDueCounter) {
    const NextEventCase cases[] = {
        {150, 100, 100}, {100, 150, 100}, {100, 100, 100}, {150, 0, 150},
        {0, 150, 150},   {400, 400, 318}, {318, 317, 317}, {0, 0, 318},
    };
    for (const NextEventCase& t : cases) {
        tm1_running = t.tm1 != 0;
        tm0_running = t.tm0 != 0;
        tm1_counter = t.tm1 + 318;
        tm0_counter = t.tm0 + 318;
        tm1_reload = tm0_reload = 5000;
        next_event = line_cycles;
        run_lines(1);
        EXPECT_EQ(next_event, t.next) << t.tm1 << " / " << t.tm0;
    }
}

TEST_F(LoopTest, ExpiryPointIsTheCounterValueNotTheLinePosition) {
    start_timer1(200 + 318, 50);
    run_lines(1);
    boundary_at(200);
    EXPECT_EQ(reg_file[IR1] & 0x40, 0x40);
    // Reloaded with 50 at cycle 200: the next event is 50, already passed.
    EXPECT_EQ(next_event, 50);
    reg_file[IR1] = 0;
    boundary_at(202);
    EXPECT_EQ(reg_file[IR1] & 0x40, 0x40);
    EXPECT_EQ(tm1_counter, 50);
}

TEST_F(LoopTest, EndOfLineExpiryIsOnlyRequested) {
    start_timer0(318, 777);
    run_lines(1);
    EXPECT_EQ(tm0_counter, 777);
    EXPECT_EQ(reg_file[IR0] & 0x40, 0x40);
    EXPECT_EQ(pc, 0x0300);  // IE0 clear: nothing entered
}

// Counts the requests of one timer seen at the pumps of the real loop during one frame.
struct FrameCount {
    int requests = 0;
    int pumps = 0;
};

struct PeriodCase {
    uint8_t tm1c, tm1d;
    int32_t reload;
    int requests;  // per frame
};

TEST_F(LoopTest, Timer1PeriodsAgainstTheLoop) {
    // The line end takes a whole line off the counter even after a mid-line reload, so
    // a period that is not a whole number of lines expires at the first line boundary
    // point that its remainder allows.
    const PeriodCase cases[] = {
        {0x81, 1, 1024, 87},   // 1024 = 3 lines + 70: at cycle 70 of every third line
        {0x80, 250, 500, 261}, // 500 = 1 line + 182: at cycle 182 of every line from line 1
        {0x80, 159, 318, 262}, // one line exactly: at every line end
    };
    for (const PeriodCase& t : cases) {
        machine_fixture_reset();
        line_cycles = next_event = LINE_CYCLES;
        write_reg(TM1D, t.tm1d);
        write_reg(TM1C, t.tm1c);
        ASSERT_EQ(tm1_reload, t.reload);
        FrameCount n;
        run_loop_halted([&] {
            if (reg_file[IR1] & 0x40) ++n.requests;  // requested since the last pump
            reg_file[IR1] = 0;
            if (fake.count("update_screen") == 1) return true;
            ++n.pumps;
            return false;
        });
        EXPECT_EQ(n.requests, t.requests) << t.reload;
        const int mid_line = t.reload % 318 ? t.requests : 0;
        EXPECT_EQ(n.pumps, 262 + mid_line) << t.reload;
    }
}

TEST_F(LoopTest, Timer0PeriodOfWholeLinesExpiresAtLineEnds) {
    write_reg(TM0D, 53);
    write_reg(TM0C, 0x80);  // 53 x 1 x 30 = 1590 cycles = 5 lines
    ASSERT_EQ(tm0_reload, 1590);
    FrameCount n;
    run_loop_halted([&] {
        if (reg_file[IR0] & 0x40) ++n.requests;  // requested since the last pump
        reg_file[IR0] = 0;
        if (fake.count("update_screen") == 1) return true;
        ++n.pumps;
        return false;
    });
    EXPECT_EQ(n.requests, 52);  // after lines 4, 9, ..., 259
    EXPECT_EQ(n.pumps, 262);    // no mid-line events
}

struct ClockCase {
    uint8_t clkt;
    unsigned period;
};

TEST_F(LoopTest, ClockTimerFiresEvery60Or3600Frames) {
    for (const ClockCase t : {ClockCase{0x80, 60}, ClockCase{0xC0, 3600}}) {
        write_reg(CLKT, t.clkt);
        reg_file[IR1] = 0;
        for (int round = 0; round < 2; ++round) {
            run_lines(262 * (t.period - 1));
            EXPECT_EQ(reg_file[IR1] & 0x10, 0) << int(t.clkt) << " round " << round;
            run_lines(262);
            EXPECT_EQ(reg_file[IR1] & 0x10, 0x10) << int(t.clkt) << " round " << round;
            EXPECT_EQ(clock_counter, int32_t(t.period));
            reg_file[IR1] = 0;
        }
    }
}

TEST_F(LoopTest, StoppedClockTimerNeverFires) {
    write_reg(CLKT, 0x40);
    run_lines(262 * 61);
    EXPECT_EQ(reg_file[IR1] & 0x10, 0);
    EXPECT_EQ(clock_counter, -1);
}

TEST_F(LoopTest, LcdcRequestAtFrameEndIsTakenAtTheNextLineEnd) {
    reg_file[IE0] = 0x01;
    reg_file[PS1] = FLAG_I;
    run_lines(261);
    EXPECT_EQ(reg_file[IR0] & 0x01, 0);
    EXPECT_EQ(fake.count("update_screen"), 0);
    run_lines(1);
    EXPECT_EQ(reg_file[IR0] & 0x01, 0x01);
    EXPECT_EQ(line_count, 0);
    EXPECT_EQ(fake.count("update_screen"), 1);
    EXPECT_EQ(pc, 0x0300);
    run_lines(1);
    EXPECT_EQ(pc, LCDC_HANDLER);
    EXPECT_EQ(reg_file[IR0] & 0x01, 0);
}

TEST_F(LoopTest, SerialLinkIsPolledOnEveryFourthLineWhileOpen) {
    link_open = true;
    fake.serial_out_queue = 1;  // keep the UART request out of the way
    run_lines(262);
    std::vector<int> polled;
    int line = -1;
    for (const std::string& call : fake.calls) {
        if (call == "pump") ++line;
        if (call == "serial_status") polled.push_back(line);
    }
    ASSERT_EQ(polled.size(), 66u);
    for (size_t i = 0; i < polled.size(); ++i) EXPECT_EQ(polled[i], int(4 * i));
    link_open = false;

    fake.calls.clear();
    run_lines(8);
    EXPECT_EQ(fake.count("serial_status"), 0);
}

TEST_F(LoopTest, FrameEndDrawsThenWritesTheMovieFrame) {
    frame_end();
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"update_screen"}));

    movie_running = true;
    movie_counter = 41;
    frame_end();
    movie_running = false;
    EXPECT_EQ(movie_counter, 42u);
    std::remove("M0000041.PCX");
}

// ---- Hooks turned on while the loop runs (at a message pump, as a menu command would) ----

// Runs the loop; the first pump calls turn_on, a later one calls done and ends the loop
// when it returns true. Gives up after many pumps.
template <typename TurnOn, typename Done>
void run_until(TurnOn turn_on, Done done) {
    int pumps = 0;
    fake.on_pump = [&] {
        ++pumps;
        if (pumps == 1) turn_on();
        else if (done() || pumps > 2000) quit_requested = true;
    };
    emulation_loop();
}

TEST_F(LoopTest, BreakpointAddedWhileRunningStopsTheLoopAtIt) {
    load_code(0x0300, {0xFF, 0xFF, 0xD8, 0xFC});  // NOP; NOP; BR T, 0300h
    uint16_t stopped_at = 0;
    run_until([] { add_breakpoint(0x0301, BP_EXEC, BP_ANY_VALUE, false); },
              [&] {
                  if (!break_flag) return false;
                  stopped_at = pc;
                  return true;
              });
    EXPECT_EQ(stopped_at, 0x0301);
}

TEST_F(LoopTest, StopRequestedWhileRunningHoldsTheNextInstruction) {
    load_code(0x0300, {0xFF, 0xFF, 0xD8, 0xFC});
    uint64_t executed_at_request = 0, executed_at_stop = 0;
    run_until(
        [&] {
            executed_at_request = instructions_executed;
            debugger_stop();
        },
        [&] {
            executed_at_stop = instructions_executed;
            return true;  // the first pump after the request is debugger_wait's
        });
    EXPECT_TRUE(break_flag);
    EXPECT_EQ(fake.count("refresh_debug_windows"), 1) << "the debugger stop was entered";
    EXPECT_EQ(executed_at_stop, executed_at_request) << "no instruction ran after the request";
}

TEST_F(LoopTest, TraceOpenedWhileRunningLogsTheFollowingInstructions) {
    TempCurrentDirectory dir("loop_");
    load_code(0x0300, {0xFF, 0xD8, 0xFD});  // NOP; BR T, 0300h
    trace_options = TRACE_ALL;
    run_until([] { ASSERT_TRUE(open_trace("loop.log")); }, [] { return true; });
    close_trace();
    std::FILE* f = std::fopen("loop.log", "r");
    ASSERT_NE(f, nullptr);
    int nops = 0, branches = 0;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        nops += std::string(line).find("NOP") != std::string::npos;
        branches += std::string(line).find("BR") != std::string::npos;
    }
    std::fclose(f);
    // One line (318 cycles) of 2 + 8 cycles a pass: about 32 of each.
    EXPECT_GE(nops, 30);
    EXPECT_GE(branches, 30);
}

TEST_F(LoopTest, BramEnabledWhileRunningMakesStoresSelectTheBank) {
    write_reg(MMU1, 0xFE);  // 2000h-3FFFh: bank FEh, BRAM_OTHER once BRAM is on
    load_code(0x0300, {
                          0x7A, 0x20, 0x09,  // MOVW rr2, #2009h (the bank register)
                          0xC1, 0x05,        // MOV r1, #5
                          0x39, 0x0A,        // MOV @rr2, r1
                          0xD8, 0xFC,        // BR T, 0305h
                      });
    run_until(
        [] {
            bram_enabled = true;
            remap_bram();
        },
        [] { return true; });
    EXPECT_EQ(bram_bank, 5);
    EXPECT_EQ(BRAM_OTHER[9], 5);
}

TEST_F(LoopTest, RomWriteMessageSwitchedOnWhileRunningStopsAtTheStore) {
    load_code(0x0300, {
                          0x7A, 0x40, 0x00,  // MOVW rr2, #4000h (a ROM window)
                          0x39, 0x0A,        // MOV @rr2, r1
                          0xD8, 0xFC,        // BR T, 0303h
                      });
    run_until([] { mbox_wrrom = true; }, [] { return true; });
    ASSERT_FALSE(fake.boxes.empty());
    EXPECT_EQ(fake.boxes[0].caption, "Debug MBOX");
    EXPECT_NE(fake.boxes[0].text.find("Write to ROM address: 4000h"), std::string::npos) << fake.boxes[0].text;
    EXPECT_TRUE(break_flag);
}

}  // namespace
