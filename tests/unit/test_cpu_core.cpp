// The instruction cycle: stack in both modes, illegal opcodes and operand forms,
// control instructions, HALT and STOP, the halted idle step and the debugger hooks; the
// two builds of every handler, with and without the memory hooks, and the loop's plain run agree.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/interrupts.h"
#include "cpu/cpu.h"
#include "cpu_harness.h"
#include "debugger/breakpoints.h"
#include "debugger/trace.h"
#include "sound/sound.h"

namespace {

class CpuCore : public CpuTest {};

// ---- Stack ----

TEST_F(CpuCore, EightBitPushWrapsInPageZeroAndLeavesSph) {
    reg_file[SPH] = 0x12;
    reg_file[SPL] = 0x00;
    stack_push(0xAB);
    EXPECT_EQ(peek(0x00FF), 0xAB);
    EXPECT_EQ(reg_file[SPL], 0xFF);
    EXPECT_EQ(reg_file[SPH], 0x12);
    EXPECT_EQ(stack_pop(), 0xAB);
    EXPECT_EQ(reg_file[SPL], 0x00);
    EXPECT_EQ(reg_file[SPH], 0x12);
}

TEST_F(CpuCore, EightBitWordPushSplitsAcrossTheWrap) {
    reg_file[SPL] = 0x01;
    stack_push_word(0x1234);
    EXPECT_EQ(peek(0x00FF), 0x12);
    EXPECT_EQ(peek(0x0000), 0x34);
    EXPECT_EQ(reg_file[SPL], 0xFF);
    EXPECT_EQ(stack_pop_word(), 0x1234);
    EXPECT_EQ(reg_file[SPL], 0x01);
}

TEST_F(CpuCore, SixteenBitPushWrapsAtZero) {
    reg_file[SYS] = 0x40;
    reg_file[SPH] = 0x00;
    reg_file[SPL] = 0x00;
    stack_push(0x5A);
    EXPECT_EQ(peek(0xFFFF), 0x5A);
    EXPECT_EQ(reg_file[SPH], 0xFF);
    EXPECT_EQ(reg_file[SPL], 0xFF);
    EXPECT_EQ(stack_pop(), 0x5A);
    EXPECT_EQ(reg_file[SPH], 0x00);
    EXPECT_EQ(reg_file[SPL], 0x00);
}

TEST_F(CpuCore, SixteenBitWordPushHighByteAtLowerAddress) {
    reg_file[SYS] = 0x40;
    reg_file[SPH] = 0x00;
    reg_file[SPL] = 0x01;
    stack_push_word(0xBEEF);
    EXPECT_EQ(peek(0xFFFF), 0xBE);
    EXPECT_EQ(peek(0x0000), 0xEF);
    EXPECT_EQ(reg_file[SPH], 0xFF);
    EXPECT_EQ(reg_file[SPL], 0xFF);
    EXPECT_EQ(stack_pop_word(), 0xBEEF);
    EXPECT_EQ(reg_file[SPH], 0x00);
    EXPECT_EQ(reg_file[SPL], 0x01);
}

TEST_F(CpuCore, SixteenBitStackCrossesPages) {
    reg_file[SYS] = 0x40;
    reg_file[SPH] = 0xE1;
    reg_file[SPL] = 0x00;
    stack_push_word(0xA55A);
    EXPECT_EQ(reg_file[SPH], 0xE0);
    EXPECT_EQ(reg_file[SPL], 0xFE);
    EXPECT_EQ(peek_word(0xE0FE), 0xA55A);
}

TEST_F(CpuCore, StackPushIntoRomLandsInDummyMemory) {
    reg_file[SYS] = 0x40;
    reg_file[SPH] = 0x20;
    reg_file[SPL] = 0x01;
    const uint8_t rom_byte = peek(0x2000);
    stack_push(0x77);
    EXPECT_EQ(peek(0x2000), rom_byte);
    EXPECT_EQ(DUMMY_MEM[0x000], 0x77);
}

// ---- Fetch ----

TEST_F(CpuCore, FetchWrapsAtTheTopOfMemory) {
    EXPECT_EQ(run_one(0xFFFF, {0xFF}), 2u);  // NOP
    EXPECT_EQ(pc, 0x0000);
    EXPECT_EQ(current_opcode, 0xFF);
}

// A word operand whose bytes lie in two pages: each byte comes from its own page.
TEST_F(CpuCore, WordOperandsAreFetchedAcrossPagesAndTheTopOfMemory) {
    for (uint16_t at : {0x0FFE, 0xFFFE}) {
        load_code(at, {0x98, 0x12, 0x34});  // JMP T, 1234h
        cpu_step();
        EXPECT_EQ(pc, 0x1234) << at;
    }
}

// Code and data seen through an MMU window follow a bank switch at once.
TEST_F(CpuCore, AccessesFollowTheMmuBankOfTheirWindow) {
    EXTERNAL_ROM[0x0000] = 0x11;  // bank 0, the first byte of window 2000h
    EXTERNAL_ROM[0x2000] = 0x22;  // bank 1
    EXTERNAL_ROM[0x0001] = 0xFF;  // NOP in bank 0
    EXTERNAL_ROM[0x2001] = 0xD8;  // BR T, 2013h in bank 1
    EXTERNAL_ROM[0x2002] = 0x10;
    write_reg(MMU1, 1);
    run_one(0x0300, {0x38, 0x88, 0x20, 0x00});  // MOV r1, 2000h
    EXPECT_EQ(wreg(1), 0x22);
    EXPECT_EQ(run_one(0x2001, {}), 8u);
    EXPECT_EQ(pc, 0x2013);
    write_reg(MMU1, 0);
    run_one(0x0300, {0x38, 0x88, 0x20, 0x00});
    EXPECT_EQ(wreg(1), 0x11);
}

// ---- Illegal opcodes and operand forms ----

struct IllegalCase {
    std::initializer_list<uint8_t> bytes;
    uint16_t consumed;  // bytes fetched before the form was found bad
};

// Every illegal form enters interrupt 15 with pc just after the byte found bad,
// charges nothing and changes nothing else.
TEST_F(CpuCore, IllegalFormsEnterInterrupt15AfterTheBadByte) {
    const IllegalCase cases[] = {
        {{0x59}, 1}, {{0xF2}, 1}, {{0xF3}, 1}, {{0xF4}, 1}, {{0xF5}, 1}, {{0xF6}, 1}, {{0xF7}, 1},
        {{0x10, 0x40}, 2}, {{0x17, 0xC0}, 2},              // ALU r,r: bits 7-6
        {{0x1A, 0x40, 0x00}, 2}, {{0x1B, 0x80, 0x00}, 2},  // @r forms: bits 7-6
        {{0x1C, 0x40, 0x10}, 2}, {{0x1D, 0xC7, 0x10}, 2},  // BCLR/BSET n(rX): bits 7-6
        {{0x2A, 0x40, 0x10, 0x00}, 2}, {{0x2B, 0xC0, 0x10, 0x00}, 2},
        {{0x3C, 0x52}, 2},                                  // MOVW rr,rr: bits 7-6
        {{0x3E, 0x08}, 2}, {{0x3E, 0x41, 0x10, 0x00}, 2}, {{0x3E, 0x80, 0x10, 0x00}, 2},
        {{0x3E, 0xC0}, 2}, {{0x3F, 0x08}, 2}, {{0x3F, 0x41}, 2}, {{0x3F, 0x80}, 2},
        {{0x3F, 0xC0}, 2},
        {{0x4E, 0x80, 0x20}, 2}, {{0x4E, 0xC0, 0x20}, 2}, {{0x4E, 0x08, 0x20}, 2},
        {{0x4F, 0xC8, 0x20}, 2},
        {{0x5A, 0x08, 0x00}, 2}, {{0x5B, 0x88, 0x80, 0x00}, 2},
    };
    for (const IllegalCase& c : cases) {
        machine_fixture_reset();
        install_nmi_vector();
        const uint8_t opcode = *c.bytes.begin();
        ps1_reg() = 0xFF;
        for (unsigned k = 0; k < 8; ++k) set_wreg(k, static_cast<uint8_t>(0x80 + k));
        poke(0x0500, 0xEE);
        EXPECT_EQ(run_one(0x0200, c.bytes), 0u) << std::hex << "opcode " << unsigned(opcode);
        EXPECT_TRUE(nmi_entered()) << std::hex << "opcode " << unsigned(opcode);
        EXPECT_EQ(nmi_return_address(), 0x0200 + c.consumed) << std::hex << "opcode " << unsigned(opcode);
        EXPECT_EQ(peek(0x00FD), 0xFF) << "PS1 saved as it was";
        EXPECT_EQ(ps1_reg(), 0xFE) << "only I is cleared";
        for (unsigned k = 0; k < 8; ++k) EXPECT_EQ(wreg(k), 0x80 + k) << std::hex << "opcode " << unsigned(opcode);
    }
}

TEST_F(CpuCore, IllegalOpcodeEntersEvenWithInterruptsDisabled) {
    ps1_reg() = 0x00;
    run_one(0x0200, {0x59});
    EXPECT_TRUE(nmi_entered());
    EXPECT_EQ(peek(0x00FD), 0x00);
    EXPECT_EQ(ps1_reg(), 0x00);
}

TEST_F(CpuCore, IllegalOpcodeWhileHaltStateIsUntouched) {
    // Interrupt 15 does not end a halt of its own accord; here the CPU runs anyway.
    run_one(0x0200, {0xF5});
    EXPECT_EQ(halt_state, 0);
    EXPECT_EQ(pc, NMI_HANDLER);
}

// ---- Control instructions ----

struct FlagCase {
    uint8_t opcode;
    uint8_t before, after;
};

TEST_F(CpuCore, FlagControlInstructions) {
    const FlagCase cases[] = {
        {0xFA, 0xFF, 0x7F}, {0xFA, 0x00, 0x00},  // CLRC
        {0xFB, 0x80, 0x00}, {0xFB, 0x01, 0x81},  // COMC
        {0xFC, 0x00, 0x80}, {0xFC, 0x81, 0x81},  // SETC
        {0xFD, 0x00, 0x01}, {0xFD, 0xFE, 0xFF},  // EI
        {0xFE, 0xFF, 0xFE}, {0xFE, 0x00, 0x00},  // DI
        {0xFF, 0x5A, 0x5A},                      // NOP
    };
    for (const FlagCase& c : cases) {
        ps1_reg() = c.before;
        EXPECT_EQ(run_one(0x0300, {c.opcode}), 2u);
        EXPECT_EQ(ps1_reg(), c.after) << std::hex << unsigned(c.opcode);
        EXPECT_EQ(pc, 0x0301);
    }
}

TEST_F(CpuCore, StopHaltsUnlessTheClockKeepsRunning) {
    EXPECT_EQ(run_one(0x0300, {0xF0}), 2u);
    EXPECT_EQ(halt_state, 2);

    machine_fixture_reset();
    reg_file[CKC] = 0x80;
    EXPECT_EQ(run_one(0x0300, {0xF0, 0xFF}), 2u);
    EXPECT_EQ(halt_state, 0);
    EXPECT_EQ(pc, 0x0301);
    cpu_step();
    EXPECT_EQ(pc, 0x0302) << "execution goes on with the next instruction";
}

TEST_F(CpuCore, HaltWithoutDmaOnlyHalts) {
    EXPECT_EQ(run_one(0x0300, {0xF1}), 2u);
    EXPECT_EQ(halt_state, 1);
    EXPECT_EQ(reg_file[IR0] & 0x80, 0) << "no DMA request without DMC bit 7";
}

TEST_F(CpuCore, HaltedStepIdlesTwoCyclesWithoutFetching) {
    run_one(0x0300, {0xF1});
    reg_file[IR0] = 0x01;  // a request that is not enabled changes nothing
    for (int i = 0; i < 3; ++i) {
        const uint16_t before = cycle_counter;
        cpu_step();
        EXPECT_EQ(cycle_counter, before + 2);
        EXPECT_EQ(pc, 0x0301);
        EXPECT_EQ(halt_state, 1);
    }
}

TEST_F(CpuCore, HaltWithDmaRequestsTheDmaInterrupt) {
    reg_file[DMC] = 0x80;
    EXPECT_EQ(run_one(0x0300, {0xF1}), 2u);
    EXPECT_EQ(reg_file[IR0] & 0x80, 0x80);
    EXPECT_EQ(halt_state, 1) << "the DMA source is not enabled";
}

TEST_F(CpuCore, HaltWithDmaEndsAtOnceWhenTheSourceIsEnabled) {
    poke_word(0x1000, 0x2468);
    reg_file[DMC] = 0x80;
    reg_file[IE0] = 0x80;
    ps1_reg() = FLAG_I;
    run_one(0x0300, {0xF1});
    EXPECT_EQ(halt_state, 0);
    EXPECT_EQ(pc, 0x2468);
    EXPECT_EQ(reg_file[IR0] & 0x80, 0) << "the request is taken";
    EXPECT_EQ(peek_word(0x00FE), 0x0301) << "returns after the HALT";
}

TEST_F(CpuCore, HaltWithDmaAndInterruptsDisabledResumesWithoutEntry) {
    reg_file[DMC] = 0x80;
    reg_file[IE0] = 0x80;
    run_one(0x0300, {0xF1});
    EXPECT_EQ(halt_state, 0);
    EXPECT_EQ(pc, 0x0301);
    EXPECT_EQ(reg_file[IR0] & 0x80, 0x80) << "the request stays pending";
}

TEST_F(CpuCore, CycleCounterWrapsAtSixteenBits) {
    cycle_counter = 0xFFFF;
    run_one(0x0300, {0xFF});
    EXPECT_EQ(cycle_counter, 1);
}

// ---- Debugger hooks of cpu_step ----

// The debugger stop waits, pumping messages, until the user gives run permission;
// here the first pump plays the user pressing Step.
struct StopProbe {
    int pumps = 0;
    uint16_t pc_at_stop = 0;
    bool carry_at_stop = true;
    void arm() {
        fake.on_pump = [this] {
            if (pumps++ == 0) {
                pc_at_stop = pc;
                carry_at_stop = flag(FLAG_C);
            }
            run_permission = true;
        };
    }
};

TEST_F(CpuCore, BreakFlagStopsBeforeTheInstructionRuns) {
    load_code(0x0300, {0xFC});  // SETC
    break_flag = true;
    run_permission = false;
    StopProbe probe;
    probe.arm();
    EXPECT_EQ(run_one(0x0300, {0xFC}), 2u);
    ASSERT_GE(probe.pumps, 1) << "the debugger stop waited";
    EXPECT_EQ(probe.pc_at_stop, 0x0300);
    EXPECT_FALSE(probe.carry_at_stop) << "nothing ran before the stop";
    EXPECT_TRUE(flag(FLAG_C)) << "the instruction runs when the stop returns";
    EXPECT_EQ(pc, 0x0301);
}

TEST_F(CpuCore, HaltedCpuEntersTheDebuggerStopToo) {
    run_one(0x0300, {0xF1});
    break_flag = true;
    run_permission = false;
    StopProbe probe;
    probe.arm();
    const uint16_t before = cycle_counter;
    cpu_step();
    EXPECT_GE(probe.pumps, 1);
    EXPECT_EQ(cycle_counter, before + 2);
    EXPECT_EQ(pc, 0x0301);
}

TEST_F(CpuCore, NoStopWithoutBreakFlag) {
    StopProbe probe;
    probe.arm();
    run_one(0x0300, {0xFF});
    EXPECT_EQ(probe.pumps, 0);
    EXPECT_EQ(fake.count("refresh_debug_windows"), 0);
}

TEST_F(CpuCore, ExecutionBreakpointStopsBeforeTheInstruction) {
    add_breakpoint(0x0300, BP_EXEC, BP_ANY_VALUE, false);
    run_permission = true;  // running
    StopProbe probe;
    probe.arm();
    run_one(0x0300, {0xFC});  // SETC
    ASSERT_GE(probe.pumps, 1);
    EXPECT_EQ(probe.pc_at_stop, 0x0300);
    EXPECT_FALSE(probe.carry_at_stop);
    EXPECT_TRUE(flag(FLAG_C));
    EXPECT_EQ(pc, 0x0301);
}

TEST_F(CpuCore, ExecutionBreakpointElsewhereDoesNotStop) {
    add_breakpoint(0x0301, BP_EXEC, BP_ANY_VALUE, false);
    run_permission = true;
    StopProbe probe;
    probe.arm();
    run_one(0x0300, {0xFF});
    EXPECT_EQ(probe.pumps, 0);
    EXPECT_FALSE(break_flag);
}

TEST_F(CpuCore, FetchesMakeNoBreakpointTest) {
    add_breakpoint(0x0300, BP_READ_MEM, BP_ANY_VALUE, false);
    add_breakpoint(0x0301, BP_READ_MEM, BP_ANY_VALUE, false);
    run_one(0x0300, {0xC0, 0x12});  // MOV r0, #12h
    EXPECT_FALSE(break_flag);
}

TEST_F(CpuCore, TraceLineIsWrittenBeforeTheStopWithBreakpointsMuted) {
    char name[] = "/tmp/zentrix_cpu_trace_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(open_trace(name));
    trace_options = TRACE_ALL;
    add_breakpoint(0x0300, BP_READ_MEM, BP_ANY_VALUE, false);  // the disassembler reads it
    const uint16_t count = breakpoint_count;
    break_flag = true;
    long written_at_stop = -1;
    fake.on_pump = [&] {
        written_at_stop = std::ftell(trace_file);
        run_permission = true;
    };
    run_one(0x0300, {0xFF});
    EXPECT_GT(written_at_stop, 0) << "the line precedes the stop";
    EXPECT_EQ(breakpoint_count, count) << "the count is restored";
    close_trace();
    break_flag = false;

    // The muted count kept the read of 0300h from firing.
    ASSERT_TRUE(open_trace(name));
    trace_options = TRACE_ALL;
    run_permission = true;
    run_one(0x0300, {0xFF});
    EXPECT_FALSE(break_flag);
    close_trace();
    std::FILE* f = std::fopen(name, "r");
    ASSERT_NE(f, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_NE(std::string(line).find("NOP"), std::string::npos) << line;
    EXPECT_EQ(std::fgets(line, sizeof line, f), nullptr) << "one line per instruction";
    std::fclose(f);
    std::remove(name);
}

TEST_F(CpuCore, HaltedCpuTracesNothing) {
    char name[] = "/tmp/zentrix_cpu_trace_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    run_one(0x0300, {0xF1});
    ASSERT_TRUE(open_trace(name));
    trace_options = TRACE_ALL;
    cpu_step();
    cpu_step();
    EXPECT_EQ(std::ftell(trace_file), 0);
    close_trace();
    std::remove(name);
}

// ---- Breakpoint addresses of operand accesses ----

TEST_F(CpuCore, ShortSpaceAccessesTestTheirInternalRamOffset) {
    reg_file[PS0] = 0x40;
    set_wreg(1, 0x90);
    add_breakpoint(0x0090, BP_READ_MEM, BP_ANY_VALUE, false);
    run_one(0x0300, {0x26, 0x01});  // OR r0, @r1
    EXPECT_TRUE(break_flag);

    machine_fixture_reset();
    reg_file[PS0] = 0x40;
    add_breakpoint(0x0041, BP_READ_MEM, 0x07, false);  // r1 holding 07h
    set_wreg(1, 0x07);
    run_one(0x0300, {0x26, 0x01});
    EXPECT_TRUE(break_flag) << "the pointer read tests the register's RAM offset";

    machine_fixture_reset();
    set_wreg(1, 0x90);
    set_wreg(0, 0x3C);
    add_breakpoint(0x0090, BP_WRITE_MEM, 0x3C, false);
    run_one(0x0300, {0x29, 0x01});  // MOV @r1, r0
    EXPECT_TRUE(break_flag);
    EXPECT_EQ(INTERNAL_RAM[0x90], 0x3C);
}

TEST_F(CpuCore, ShortDirectTestsTheLogicalAddress) {
    add_breakpoint(0xFF40, BP_WRITE_MEM, BP_ANY_VALUE, false);
    run_one(0x0300, {0x29, 0x80, 0x40});  // MOV FF40h, r0
    EXPECT_TRUE(break_flag);
}

TEST_F(CpuCore, StackWritesTestBreakpoints) {
    add_breakpoint(0x00FE, BP_WRITE_MEM, 0x03, false);
    run_one(0x0300, {0x3F, 0x00});  // CALL @rr0: pushes 03h at 00FEh, 02h at 00FFh
    EXPECT_TRUE(break_flag);
}

// ---- The handler builds with and without memory hooks, and the loop's plain run ----

// The machine after the instructions: everything an instruction can change, with the
// sound register writes it queued (their times show the cycle counter they saw).
struct AfterOneStep {
    uint16_t pc, cycles;
    uint8_t halt;
    std::vector<uint8_t> registers, internal, external, dummy;
    std::vector<uint32_t> sound;  // time << 16 | index << 8 | value of each queued write
    bool operator==(const AfterOneStep& o) const {
        return pc == o.pc && cycles == o.cycles && halt == o.halt && registers == o.registers &&
               internal == o.internal && external == o.external && dummy == o.dummy && sound == o.sound;
    }
};

AfterOneStep machine_now() {
    std::vector<uint32_t> sound;
    for (uint32_t i = 0; i < sound_queue_length(); ++i) {
        const sound_event e = sound_queue_entry(i);
        sound.push_back(e.time << 16 | uint32_t(e.index) << 8 | e.value);
    }
    return {pc,
            cycle_counter,
            halt_state,
            std::vector<uint8_t>(reg_file, reg_file + REG_FILE_SIZE),
            std::vector<uint8_t>(INTERNAL_RAM, INTERNAL_RAM + INTERNAL_RAM_SIZE),
            std::vector<uint8_t>(EXTERNAL_RAM, EXTERNAL_RAM + EXTERNAL_RAM_SIZE),
            std::vector<uint8_t>(DUMMY_MEM, DUMMY_MEM + DUMMY_MEM_SIZE),
            sound};
}

// From the reset machine: random internal and external RAM, window (interrupt level 0),
// flags, stack mode and pointer, interrupt enables and blitter control; the cycle counter,
// the line and the sound queue cleared.
void randomise_machine(std::mt19937& rng) {
    machine_fixture_reset();
    for (size_t i = 0; i < INTERNAL_RAM_SIZE; ++i) INTERNAL_RAM[i] = static_cast<uint8_t>(rng());
    for (size_t i = 0; i < EXTERNAL_RAM_SIZE; ++i) EXTERNAL_RAM[i] = static_cast<uint8_t>(rng());
    reg_file[PS0] = static_cast<uint8_t>(rng() & 0xF8);
    reg_file[PS1] = static_cast<uint8_t>(rng());
    reg_file[SYS] = static_cast<uint8_t>(rng() & 0x40);
    reg_file[SPH] = static_cast<uint8_t>(rng());
    reg_file[SPL] = static_cast<uint8_t>(rng());
    reg_file[IE0] = static_cast<uint8_t>(rng());
    reg_file[IE1] = static_cast<uint8_t>(rng());
    reg_file[DMC] = static_cast<uint8_t>(rng() & 0x80);
    cycle_counter = 0;
    line_count = 0;
    sound_queue_clear();
}

// How the one instruction runs: cpu_step with the build without hooks, cpu_step with the
// build with hooks (a breakpoint that never matches), or the loop's plain run.
enum class StepWay { PLAIN_BUILD, HOOKED_BUILD, PLAIN_RUN };

// A random machine, then a NOP and opcode with three random bytes at `at` (0300h unless
// given); runs the two instructions the given way. The NOP first means that the
// instruction under test starts with cycles already charged, which whatever it calls
// outside the CPU must see.
AfterOneStep step_from(uint32_t seed, uint8_t opcode, StepWay way, uint16_t at = 0x0300) {
    std::mt19937 rng(seed);
    randomise_machine(rng);
    install_nmi_vector();
    load_code(static_cast<uint16_t>(at - 1), {0xFF, opcode, static_cast<uint8_t>(rng()),
                                              static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())});
    // An execution breakpoint away from both instructions, which never stops them.
    if (way == StepWay::HOOKED_BUILD) add_breakpoint(at ^ 0x8000u, BP_EXEC, BP_ANY_VALUE, false);
    if (way == StepWay::PLAIN_RUN) {
        update_step_hooks();
        plain_run_limit = 3;  // the NOP charges 2, every instruction a cycle or calls outside
        const uint64_t before = instructions_executed;
        run_plain();
        EXPECT_EQ(instructions_executed - before, 2u);
        EXPECT_EQ(current_opcode, opcode);
    } else {
        cpu_step();
        cpu_step();
        EXPECT_EQ(memory_hooks_active, way == StepWay::HOOKED_BUILD);
    }
    EXPECT_FALSE(break_flag);
    return machine_now();
}

TEST_F(CpuCore, EveryWayOfRunningAnInstructionAgrees) {
    for (unsigned opcode = 0; opcode < 256; ++opcode) {
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            const uint8_t op = static_cast<uint8_t>(opcode);
            const AfterOneStep plain = step_from(seed * 256 + opcode, op, StepWay::PLAIN_BUILD);
            const AfterOneStep hooked = step_from(seed * 256 + opcode, op, StepWay::HOOKED_BUILD);
            const AfterOneStep run = step_from(seed * 256 + opcode, op, StepWay::PLAIN_RUN);
            ASSERT_TRUE(plain == hooked) << "hooked build, opcode " << std::hex << opcode << " seed " << seed;
            ASSERT_TRUE(plain == run) << "plain run, opcode " << std::hex << opcode << " seed " << seed;
        }
    }
}

// An instruction that starts in the last bytes of a page takes the rest of its bytes from
// the next page's mapping: internal RAM into the ROM window of MMU0 at 1000h, the upper
// half of MMU1's bank into MMU2's window at 4000h (bank 0 both, so the host bytes after
// the page are another bank's), external RAM at the top into internal RAM at 0000h.
TEST_F(CpuCore, InstructionsAcrossPageEndsRunAlikeEveryWay) {
    for (uint16_t at : {0x0FFD, 0x0FFE, 0x0FFF, 0x3FFE, 0xFFFF}) {
        for (unsigned opcode = 0; opcode < 256; ++opcode) {
            for (uint32_t seed = 1; seed <= 2; ++seed) {
                const uint8_t op = static_cast<uint8_t>(opcode);
                const uint32_t s = seed * 256 + opcode;
                const AfterOneStep plain = step_from(s, op, StepWay::PLAIN_BUILD, at);
                const AfterOneStep hooked = step_from(s, op, StepWay::HOOKED_BUILD, at);
                const AfterOneStep run = step_from(s, op, StepWay::PLAIN_RUN, at);
                ASSERT_TRUE(plain == hooked) << std::hex << "hooked build, opcode " << opcode << " at " << at;
                ASSERT_TRUE(plain == run) << std::hex << "plain run, opcode " << opcode << " at " << at;
            }
        }
    }
}

// A random program: a random machine in which every byte the CPU can read is random
// (the ROM banks in the windows, the vectors among them, the memory behind ROM writes
// too); pc starts in internal RAM.
void load_random_program(uint32_t seed) {
    std::mt19937 rng(seed);
    randomise_machine(rng);
    for (size_t i = 0; i < DUMMY_MEM_SIZE; ++i) DUMMY_MEM[i] = static_cast<uint8_t>(rng());
    for (unsigned a = 0x1000; a < 0xA000; ++a) poke(static_cast<uint16_t>(a), static_cast<uint8_t>(rng()));
    pc = static_cast<uint16_t>(0x0100 + rng() % 0x0E00);
}

// Random programs run through runs of the plain run, each up to a line's worth of cycles,
// reach the same machine as the same number of single steps, up to a halt or 3,000
// instructions. The cycle counter is brought back under the limit between runs, as the
// loop's line end does.
TEST_F(CpuCore, RandomProgramsRunAlikeInPlainRunsAndSingleSteps) {
    constexpr uint64_t MAX_INSTRUCTIONS = 3000;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        load_random_program(seed);
        const uint64_t start = instructions_executed;
        std::vector<uint64_t> run_ends;  // instruction counts where the plain runs ended
        while (instructions_executed - start < MAX_INSTRUCTIONS && !halt_state && !break_flag) {
            update_step_hooks();
            ASSERT_FALSE(memory_hooks_active);
            plain_run_limit = LINE_CYCLES;
            run_plain();
            run_ends.push_back(instructions_executed - start);
            if (cycle_counter >= LINE_CYCLES) cycle_counter = static_cast<uint16_t>(cycle_counter - LINE_CYCLES);
        }
        const AfterOneStep by_runs = machine_now();
        const uint64_t executed = instructions_executed - start;

        load_random_program(seed);
        size_t next_end = 0;
        for (uint64_t n = 0; n < executed; ++n) {
            cpu_step();
            while (next_end < run_ends.size() && run_ends[next_end] == n + 1) {
                ++next_end;
                if (cycle_counter >= LINE_CYCLES) cycle_counter = static_cast<uint16_t>(cycle_counter - LINE_CYCLES);
            }
        }
        ASSERT_TRUE(machine_now() == by_runs) << "seed " << seed << " after " << executed << " instructions";
    }
}

// ---- The loop's plain run over several instructions ----

// Runs the plain run from pc up to limit, as the loop does while no hook is on.
void run_plain_to(uint16_t limit) {
    update_step_hooks();
    ASSERT_FALSE(step_hooks_active);
    ASSERT_FALSE(memory_hooks_active);
    plain_run_limit = limit;
    run_plain();
}

TEST_F(CpuCore, PlainRunStopsAtItsLimitAndNotBefore) {
    load_code(0x0300, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF});  // NOPs, 2 cycles each
    cycle_counter = 0;
    const uint64_t before = instructions_executed;
    run_plain_to(5);
    EXPECT_EQ(instructions_executed - before, 3u);
    EXPECT_EQ(pc, 0x0303);
    EXPECT_EQ(cycle_counter, 6u);
}

TEST_F(CpuCore, PlainRunWrapsPcAtTheTopOfMemory) {
    load_code(0xFFFF, {0xFF, 0xC0, 0x5A});  // NOP at FFFFh, MOV r0, #5Ah at 0000h
    cycle_counter = 0;
    run_plain_to(6);
    EXPECT_EQ(pc, 0x0002);
    EXPECT_EQ(wreg(0), 0x5A);
}

TEST_F(CpuCore, PlainRunEndsAfterHalt) {
    load_code(0x0300, {0xF1, 0xFF, 0xFF});  // HALT; NOP; NOP
    cycle_counter = 0;
    const uint64_t before = instructions_executed;
    run_plain_to(100);
    EXPECT_EQ(instructions_executed - before, 1u);
    EXPECT_EQ(pc, 0x0301);
    EXPECT_EQ(cycle_counter, 2u);
    EXPECT_EQ(halt_state, 1);
}

// A jump into the last bytes of a page, to an instruction that continues in the next
// page: its bytes come from that page's mapping, and the run goes on after it.
TEST_F(CpuCore, PlainRunRunsInstructionsThatCrossAPageEnd) {
    struct Case {
        uint16_t at;  // where JMP T, 0310h starts; its last byte is in the next page
    };
    for (const Case c : {Case{0x0FFE}, Case{0x0FFF}, Case{0x3FFE}, Case{0xFFFE}, Case{0xFFFF}}) {
        machine_fixture_reset();
        load_code(c.at, {0x98, 0x03, 0x10});
        load_code(0x0310, {0xC0, 0x5A, 0xF1});  // MOV r0, #5Ah; HALT
        load_code(0x0300, {0x98, static_cast<uint8_t>(c.at >> 8), static_cast<uint8_t>(c.at)});
        cycle_counter = 0;
        const uint64_t before = instructions_executed;
        run_plain_to(100);
        EXPECT_EQ(instructions_executed - before, 4u) << std::hex << c.at;
        EXPECT_EQ(wreg(0), 0x5A) << std::hex << c.at;
        EXPECT_EQ(pc, 0x0313) << std::hex << c.at;
        EXPECT_EQ(cycle_counter, 6u + 6 + 4 + 2) << std::hex << c.at;
    }
}

// A branch out of its page, forwards and backwards, also across FFFFh: the code at the
// target comes from the target page's mapping.
TEST_F(CpuCore, PlainRunBranchesOutOfThePageOfTheBranch) {
    struct Case {
        uint16_t at, target;
    };
    const Case cases[] = {{0x0FF0, 0x1010}, {0x1004, 0x0FE0}, {0xFFF0, 0x0010}, {0x0004, 0xFFE0}};
    for (const Case& c : cases) {
        machine_fixture_reset();
        const int d = static_cast<int16_t>(c.target - (c.at + 2));
        ASSERT_TRUE(d >= -128 && d <= 127);
        load_code(c.target, {0xC0, 0x5A, 0xF1});  // MOV r0, #5Ah; HALT
        load_code(c.at, {0xD8, static_cast<uint8_t>(d)});  // BR T, target
        cycle_counter = 0;
        const uint64_t before = instructions_executed;
        run_plain_to(100);
        EXPECT_EQ(instructions_executed - before, 3u) << std::hex << c.at;
        EXPECT_EQ(wreg(0), 0x5A) << std::hex << c.at;
        EXPECT_EQ(pc, static_cast<uint16_t>(c.target + 3)) << std::hex << c.at;
    }
}

// A small program at 0300h that ends in HALT, with the bytes it needs elsewhere, run by
// plain runs and by single steps from the same start: both must reach the same machine,
// and the byte at check_at of internal RAM must hold value.
struct SmallProgram {
    const char* what;
    uint8_t ps0, ps1;
    std::vector<uint8_t> code;
    std::vector<std::pair<uint16_t, uint8_t>> bytes;  // logical address, value
    uint16_t check_at;
    uint8_t value;
};

void expect_plain_runs_like_steps(const SmallProgram& c) {
    AfterOneStep by_runs, by_steps;
    for (bool plain : {true, false}) {
        machine_fixture_reset();
        install_nmi_vector();
        reg_file[PS0] = c.ps0;
        reg_file[PS1] = c.ps1;
        reg_file[SPL] = 0xFD;
        set_pair(10, 0x0003);
        for (const auto& b : c.bytes) poke(b.first, b.second);
        for (size_t i = 0; i < c.code.size(); ++i) poke(static_cast<uint16_t>(0x0300 + i), c.code[i]);
        pc = 0x0300;
        cycle_counter = 0;
        for (int n = 0; n < 10 && !halt_state; ++n) {
            if (plain) run_plain_to(200);
            else cpu_step();
        }
        EXPECT_EQ(halt_state, 1) << c.what;
        EXPECT_EQ(INTERNAL_RAM[c.check_at], c.value) << c.what;
        (plain ? by_runs : by_steps) = machine_now();
    }
    EXPECT_TRUE(by_runs == by_steps) << c.what;
}

// The working-register window moves under running code: by MOV PS0, #n, by a register
// write, and in the middle of DIV, whose quotient lands in PS0:PS1 before its remainder
// goes into a pair of the new window. The base F8h wraps R8-R15 to 00h-07h.
TEST_F(CpuCore, PlainRunFollowsTheWorkingRegisterWindow) {
    const SmallProgram cases[] = {
        {"MOV PS0, #F8h; MOV R8, #5Ah", 0x40, 0x60, {0x2E, 0xF8, 0x58, 0x5A, 0x08, 0xF1}, {}, 0x00, 0x5A},
        {"MOV PS0, #40h; MOV R8, #5Ah", 0xF8, 0x60, {0x2E, 0x40, 0x58, 0x5A, 0x08, 0xF1}, {}, 0x48, 0x5A},
        {"MOV 1Eh, #F8h; MOV R9, #5Ah", 0x40, 0x60, {0x58, 0xF8, 0x1E, 0x58, 0x5A, 0x09, 0xF1}, {}, 0x01, 0x5A},
        // PS0:PS1 = F860h / 3 = 52CAh, then R10:R11 = remainder 02h, divisor 03h at 5Ah.
        {"DIV RR(1Eh), RR(0Ah)", 0xF8, 0x60, {0x5C, 0x0A, 0x1E, 0xF1}, {}, 0x5B, 0x03},
    };
    for (const SmallProgram& c : cases) expect_plain_runs_like_steps(c);
}

// The plain run keeps PS1 in a host register: every reader sees the flags of the
// instructions before it, and every writer of PS1 is seen by the instructions after it.
TEST_F(CpuCore, PlainRunKeepsPs1ForEveryReader) {
    using namespace cpu_flags;
    const SmallProgram cases[] = {
        // CMP R1, #80h with R1 = 00h: C, S and V; then MOV r0, R(1Fh) reads PS1.
        {"a register read of PS1", 0x40, 0x60, {0x50, 0x80, 0x01, 0xB0, 0x1F, 0xF1}, {}, 0x40, C | S | V},
        // MOV R(1Fh), #40h (Z); BR Z skips MOV r1, #11h.
        {"a register write of PS1, then a branch", 0x40, 0x00,
         {0x58, 0x40, 0x1F, 0xD6, 0x02, 0xC1, 0x11, 0xF1}, {}, 0x41, 0x00},
        // INC R(1Fh): its flags, then the result (40h, Z) replaces them; BR Z skips.
        {"INC of PS1, then a branch", 0x40, 0x3F, {0x08, 0x1F, 0xD6, 0x02, 0xC1, 0x11, 0xF1}, {}, 0x41, 0x00},
        // SETC; ADC r1, r0: 00h + 00h + C.
        {"ADC after SETC", 0x40, 0x00, {0xFC, 0x13, 0x08, 0xF1}, {}, 0x41, 0x01},
        // SETC, then an illegal opcode: below the return address, the frame holds PS1 with C.
        {"the interrupt frame of an illegal opcode", 0x40, 0x60, {0xFC, 0x59},
         {{NMI_HANDLER, 0xF1}}, 0xFA, 0x60 | C},
        // IRET pops PS1 (Z) and returns to 0310h, where BR Z skips MOV r1, #11h.
        {"IRET, then a branch", 0x40, 0x00, {0xF9},
         {{0x00FD, Z}, {0x00FE, 0x03}, {0x00FF, 0x10}, {0x0310, 0xD6}, {0x0311, 0x02}, {0x0312, 0xC1},
          {0x0313, 0x11}, {0x0314, 0xF1}},
         0x41, 0x00},
        // BF set in PS1; BMOV R(41h), #0, BF copies it into bit 0 of R1 (41h, the window
        // at 40h).
        {"BMOV from BF", 0x40, BF, {0x4E, 0x40, 0x01, 0xF1}, {}, 0x41, 0x01},
    };
    for (const SmallProgram& c : cases) expect_plain_runs_like_steps(c);
}

// A word in memory whose bytes straddle a page boundary: each byte through its own page
// (internal RAM at 0FFFh, the ROM window at 1000h, where stores land in DUMMY_MEM).
TEST_F(CpuCore, PlainRunMovesWordsAcrossPageBoundaries) {
    const SmallProgram cases[] = {
        {"MOVW rr8, 0FFFh", 0x40, 0x00, {0x3A, 0x88, 0x0F, 0xFF, 0xF1}, {{0x0FFF, 0x12}, {0x1000, 0x34}}, 0x49, 0x34},
        {"MOVW 0FFFh, rr10", 0x40, 0x00, {0x3B, 0x98, 0x0F, 0xFF, 0xF1}, {}, 0xFFF, 0x00},
    };
    for (const SmallProgram& c : cases) expect_plain_runs_like_steps(c);
    EXPECT_EQ(DUMMY_MEM[0x000], 0x03) << "the low byte of rr10 went through the ROM window";
}

// Code in an MMU window that switches the window's bank goes on in the new bank.
TEST_F(CpuCore, PlainRunFollowsABankSwitchUnderItsCode) {
    EXTERNAL_ROM[0x2100] = 0x58;  // 2100h in bank 1: MOV 25h (MMU1), #1
    EXTERNAL_ROM[0x2101] = 0x01;
    EXTERNAL_ROM[0x2102] = 0x25;
    EXTERNAL_ROM[0x0103] = 0xC0;  // 2103h in bank 0: MOV r0, #22h
    EXTERNAL_ROM[0x0104] = 0x22;
    EXTERNAL_ROM[0x2103] = 0xC0;  // 2103h in bank 1: MOV r0, #11h
    EXTERNAL_ROM[0x2104] = 0x11;
    EXTERNAL_ROM[0x2105] = 0xF1;  // HALT
    EXTERNAL_ROM[0x0100] = 0x58;  // 2100h in bank 0: MOV 25h, #1 as well
    EXTERNAL_ROM[0x0101] = 0x01;
    EXTERNAL_ROM[0x0102] = 0x25;
    write_reg(MMU1, 0);
    pc = 0x2100;
    cycle_counter = 0;
    for (int runs = 0; runs < 4 && !halt_state; ++runs) run_plain_to(100);
    EXPECT_EQ(halt_state, 1);
    EXPECT_EQ(reg_file[MMU1], 1);
    EXPECT_EQ(wreg(0), 0x11) << "the instruction after the switch comes from bank 1";
    EXPECT_EQ(pc, 0x2106);
}

// A sound register write queues the frame time of the cycle counter the run has reached.
TEST_F(CpuCore, PlainRunHandsItsCycleCounterToRegisterWrites) {
    line_count = 0;
    load_code(0x0300, {0xFF, 0xFF, 0x58, 0x12, 0x42});  // NOP; NOP; MOV 42h, #12h
    cycle_counter = 0;
    const uint32_t queued = sound_queue_length();
    run_plain_to(100);
    ASSERT_EQ(sound_queue_length(), queued + 1);
    const sound_event e = sound_queue_entry(queued);
    EXPECT_EQ(e.time, 4u);
    EXPECT_EQ(e.index, 0x02);
    EXPECT_EQ(e.value, 0x12);
}

// HALT with DMC bit 7 runs the blitter, whose interrupt is taken at once: the frame
// holds the pc after HALT and the run goes on at the vector's target after the run.
TEST_F(CpuCore, PlainRunHandsItsPcToTheBlitterInterruptOfHalt) {
    poke_word(0x1000, 0x2468);
    reg_file[DMC] = 0x80;
    reg_file[IE0] = 0x80;
    ps1_reg() = FLAG_I;
    load_code(0x0300, {0xF1});
    cycle_counter = 0;
    run_plain_to(100);
    EXPECT_EQ(pc, 0x2468);
    EXPECT_EQ(peek_word(0x00FE), 0x0301);
}

}  // namespace
