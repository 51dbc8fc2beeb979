// The console's costs. Breakpoint runs of the CPU mix (bench/cpu_mix.h), each through the
// real emulation loop for one emulated second: with one breakpoint that is never reached
// (a plain breakpoint run) and with a breakpoint at the head of the mix's loop whose
// condition is false, tested at every pass; then with a breakpoint at every instruction
// of the mix, each with a false condition, so that a condition is tested before every
// instruction, beside as many breakpoints at addresses never reached. "instructions" is
// the emulated instructions of a run (bench/host_instructions.sh divides callgrind's count
// by it). Then a step answered: a console session of "step" commands, the time from one
// command to the next with its JSON answer written.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/cpu_mix.h"
#include "debugger/breakpoints.h"
#include "debugger/console.h"
#include "debugger/console_expr.h"
#include "headless/host_headless.h"

namespace {

using namespace cpu_mix;

// The first byte of every instruction of the mix.
const std::vector<uint16_t> mix_instructions = {0x0200, 0x0203, 0x0206, 0x0208, 0x020A, 0x020C, 0x020E, 0x0210,
                                               0x0213, 0x0215, 0x0217, 0x021A, 0x021C, 0x0300, 0x0302, 0x0304,
                                               0x0308, 0x030B, 0x030C, 0x030D, 0x030F};
// r0 counts the table's 32 bytes down from 20h: it never holds FFh.
const char* const FALSE_CONDITION = "r0 == 0FFh && [86h] != 0";

void add_conditional(uint16_t at, const char* text) {
    const int i = add_breakpoint(at, BP_EXEC, BP_ANY_VALUE, false);
    auto* condition = new BreakCondition;
    ExprError error;
    const std::string line = text;
    if (i < 0 || !condition->expression.parse(line, 0, line.size(), &error)) std::abort();
    breakpoints[i].condition = condition;
}

// Runs the mix with the breakpoints `place` sets, one emulated second per iteration.
template <typename Place>
void breakpoint_run(benchmark::State& state, Place place, void (*program)() = nullptr) {
    alloc_machine_memory();
    headless_quiet_boxes = true;
    headless_on_frame = count_frame;
    clear_breakpoints();
    place();
    uint64_t per_run = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        load_program();
        if (program) program();
        break_flag = false;
        run_permission = true;
        const uint64_t before = instructions_executed;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        emulation_loop();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        per_run = instructions_executed - before;
        if (break_flag) state.SkipWithError("a breakpoint stopped the run");
    }
    clear_breakpoints();
    state.counters["instructions"] = benchmark::Counter(static_cast<double>(per_run));
    state.counters["ns_per_instruction"] = seconds * 1e9 / (static_cast<double>(per_run) * state.iterations());
    headless_on_frame = nullptr;
    free_machine_memory();
}

void BM_PlainBreakpointRun(benchmark::State& state) {
    breakpoint_run(state, [] { add_breakpoint(0xF000, BP_EXEC, BP_ANY_VALUE, false); });
}
BENCHMARK(BM_PlainBreakpointRun)->Unit(benchmark::kMillisecond);

void BM_FalseConditionAtLoopHead(benchmark::State& state) {
    breakpoint_run(state, [] { add_conditional(0x0208, FALSE_CONDITION); });
}
BENCHMARK(BM_FalseConditionAtLoopHead)->Unit(benchmark::kMillisecond);

void BM_PlainBreakpointsElsewhere(benchmark::State& state) {
    breakpoint_run(state, [] {
        for (uint16_t at : mix_instructions) add_breakpoint(0xF000u + at, BP_EXEC, BP_ANY_VALUE, false);
    });
}
BENCHMARK(BM_PlainBreakpointsElsewhere)->Unit(benchmark::kMillisecond);

void BM_FalseConditionEveryInstruction(benchmark::State& state) {
    breakpoint_run(state, [] {
        for (uint16_t at : mix_instructions) add_conditional(at, FALSE_CONDITION);
    });
}
BENCHMARK(BM_FalseConditionEveryInstruction)->Unit(benchmark::kMillisecond);

// The worst case for one breakpoint: a loop of one instruction (BR T,$ at 0200h), with a
// breakpoint elsewhere and with a breakpoint on it whose false condition is tested at
// every instruction.
void tight_loop() {
    put(MAIN, {0xD8, 0xFE});
}

void BM_PlainBreakpointTightLoop(benchmark::State& state) {
    breakpoint_run(state, [] { add_breakpoint(0xF000, BP_EXEC, BP_ANY_VALUE, false); }, tight_loop);
}
BENCHMARK(BM_PlainBreakpointTightLoop)->Unit(benchmark::kMillisecond);

void BM_FalseConditionTightLoop(benchmark::State& state) {
    breakpoint_run(state, [] { add_conditional(MAIN, FALSE_CONDITION); }, tight_loop);
}
BENCHMARK(BM_FalseConditionTightLoop)->Unit(benchmark::kMillisecond);

// A session of `steps` step commands and a quit, answered in JSON.
void BM_StepAnswered(benchmark::State& state) {
    constexpr int steps = 1000;
    alloc_machine_memory();
    headless_quiet_boxes = true;
    headless_stop_ends_run = false;
    std::string answer;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        load_program();
        int left = steps;
        ConsoleSettings settings;
        settings.json = true;
        settings.read_line = [&](std::string* line) {
            *line = left-- > 0 ? "step" : "quit";
            return true;
        };
        settings.write = [&](const std::string& text) { answer = text; };
        console_start(settings);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        emulation_loop();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        console_end();
        if (console_steps() != steps) state.SkipWithError("the session did not step as asked");
        state.ResumeTiming();
    }
    state.counters["us_per_step"] = seconds * 1e6 / (static_cast<double>(state.iterations()) * steps);
    headless_stop_ends_run = true;
    free_machine_memory();
}
BENCHMARK(BM_StepAnswered)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
