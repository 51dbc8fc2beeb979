// The interpreter on a fixed mix of ordinary console code, run through the real
// emulation loop with no breakpoint and no trace: register and memory ALU operations,
// loads and stores through the pointer modes, branches, a call and return with stack
// traffic, and a DBNZ loop. Reports emulated instructions per second and the multiple
// of real time (60 frames of 83,316 cycles a second).
#include <benchmark/benchmark.h>

#include "bench/cpu_mix.h"
#include "headless/host_headless.h"

namespace {

using namespace cpu_mix;

void BM_CpuMix(benchmark::State& state) {
    alloc_machine_memory();
    headless_quiet_boxes = true;
    headless_on_frame = count_frame;
    const uint64_t per_run = count_instructions();
    if (per_run == 0) {
        state.SkipWithError("the program left its code");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        load_program();
        state.ResumeTiming();
        emulation_loop();
    }
    state.counters["instructions"] = benchmark::Counter(static_cast<double>(per_run));
    state.counters["instructions_per_second"] =
        benchmark::Counter(static_cast<double>(per_run) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["x_real_time"] =
        benchmark::Counter(FRAMES / 60.0 * state.iterations(), benchmark::Counter::kIsRate);
    headless_on_frame = nullptr;
    free_machine_memory();
}
BENCHMARK(BM_CpuMix)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
