// The disassembly window's content at a debugger stop, against the 16.67 ms budget of one
// 60 Hz frame: the 40 rows around pc (the backward search for the rows above the centre,
// every row disassembled with its values, symbols looked up) and the text of a Copy. The
// window's own share (the list view filled under wine) is measured by the Windows test
// DisasmWindowTest.DISABLED_RefreshBenchmark. "frame_percent" is the part of one frame's
// budget a single run takes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

#include "core/machine.h"
#include "core/startup.h"
#include "cpu/cpu.h"
#include "debugger/breakpoints.h"
#include "debugger/disasm_view.h"
#include "debugger/symbols.h"
#include "headless/host_headless.h"

namespace {

constexpr double FRAME_SECONDS = 1.0 / 60.0;
using Clock = std::chrono::steady_clock;

// Random code in ROM bank 0 at 1000h-1FFFh, a symbol every 16 bytes and a few
// breakpoints: the worst ordinary case for the rows (every instruction form, every
// address a symbol lookup, the breakpoint icons tested).
void machine_at_a_stop() {
    static bool ready = false;
    if (!ready) {
        headless_sound_capture = nullptr;
        alloc_machine_memory();
        ready = true;
    }
    machine_reset();
    std::mt19937 rng(7);
    for (uint32_t p = 0x1000; p < 0x2000; ++p) EXTERNAL_ROM[p] = static_cast<uint8_t>(rng());
    use_symbols = true;
    clear_symbols();
    for (uint32_t a = 0x1000; a < 0x2000; a += 16) {
        SymbolRecord r{};
        r.address = static_cast<uint16_t>(a);
        std::snprintf(r.name, sizeof r.name, "L%04X", static_cast<unsigned>(a));
        insert_symbol(r);
    }
    breakpoint_count = 0;
    for (uint16_t a = 0x1400; a < 0x1500; a += 0x40) add_breakpoint(a, BP_EXEC_PHYSICAL, BP_ANY_VALUE, false);
    pc = 0x1480;
}

void report(benchmark::State& state, Clock::time_point start) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["frame_percent"] = 100.0 * seconds / static_cast<double>(state.iterations()) / FRAME_SECONDS;
}

void BM_DisasmRows40(benchmark::State& state) {
    machine_at_a_stop();
    DisasmView view;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        build_disasm_view(pc, 40, view);
        benchmark::DoNotOptimize(view.rows[20].dis[0]);
    }
    report(state, start);
}
BENCHMARK(BM_DisasmRows40);

void BM_CopyText40(benchmark::State& state) {
    machine_at_a_stop();
    DisasmView view;
    build_disasm_view(pc, 40, view);
    static char text[CLIPBOARD_BLOCK_SIZE];
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        clipboard_text(view, text, sizeof text);
        benchmark::DoNotOptimize(text[0]);
    }
    report(state, start);
}
BENCHMARK(BM_CopyText40);

}  // namespace

BENCHMARK_MAIN();
