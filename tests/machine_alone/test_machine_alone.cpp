// The machine built and linked with nothing above it: no debugger, no program rules, no
// front end, only a host with nothing behind it. It runs a program for whole frames; the
// debugger's switches, set with no debugger attached, neither stop nor slow it.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/debug_hooks.h"
#include "core/loop.h"
#include "core/machine.h"
#include "core/registers.h"
#include "core/startup.h"
#include "cpu/cpu.h"

extern int null_host_frames;
extern int null_host_frame_limit;

namespace {

constexpr uint16_t PROGRAM = 0x0200;

class MachineAlone : public ::testing::Test {
protected:
    static void SetUpTestSuite() { alloc_machine_memory(); }
    static void TearDownTestSuite() { free_machine_memory(); }

    void SetUp() override {
        ASSERT_TRUE(machine_memory_ready());
        machine_reset();
        std::memset(INTERNAL_RAM, 0, INTERNAL_RAM_SIZE);
        // 0200 INC 86h; 0202 BR T, 0200h: counts in a register byte forever.
        put(PROGRAM, {0x08, 0x86, 0xD8, 0xFC});
        pc = PROGRAM;
        reg_file[SPL] = 0x80;
        quit_requested = false;
        null_host_frames = 0;
    }
    void TearDown() override {
        break_flag = false;
        breakpoint_count = 0;
        trace_file = nullptr;
        update_step_hooks();
    }

    static void put(uint16_t at, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) INTERNAL_RAM[at++] = b;
    }
    static std::vector<uint8_t> ram() { return {INTERNAL_RAM, INTERNAL_RAM + INTERNAL_RAM_SIZE}; }
    static uint64_t run_frames(int frames) {
        null_host_frame_limit = frames;
        const uint64_t before = instructions_executed;
        emulation_loop();
        return instructions_executed - before;
    }
};

TEST_F(MachineAlone, NoDebuggerIsAttached) {
    EXPECT_EQ(std::memcmp(&debugger_hooks, &no_debugger_hooks, sizeof debugger_hooks), 0);
}

TEST_F(MachineAlone, RunsAProgramForWholeFrames) {
    const uint64_t instructions = run_frames(3);
    EXPECT_EQ(null_host_frames, 3);
    // Three frames of 83,316 cycles hold thousands of passes of the two-instruction loop.
    EXPECT_GT(instructions, 3u * 5000u);
    EXPECT_TRUE(pc == PROGRAM || pc == PROGRAM + 2) << std::hex << pc;
    const std::vector<uint8_t> after = ram();
    SetUp();
    EXPECT_NE(after, ram()) << "the counter byte moved";
}

// The switches a debugger would set: a stop request, breakpoints, a trace file. With no
// debugger attached the hooks they call do nothing, and the run is the same as without.
TEST_F(MachineAlone, TheDebuggerSwitchesDoNothingWithoutADebugger) {
    const uint64_t plain = run_frames(2);
    const std::vector<uint8_t> plain_ram = ram();
    SetUp();
    break_flag = true;
    breakpoint_count = 3;
    trace_file = stderr;
    trace_options = TRACE_ALL | TRACE_INT | TRACE_DMA | TRACE_UART;
    const uint64_t hooked = run_frames(2);
    EXPECT_FALSE(break_flag) << "the stop with no debugger lets the machine run on";
    EXPECT_EQ(null_host_frames, 2);
    EXPECT_EQ(hooked, plain);
    EXPECT_EQ(ram(), plain_ram);
}

}  // namespace
