// The assembler against its goal: a 64 KB source in well under a second. Two sources:
// the demo as the build assembles it (its pictures come by INCBIN from the build tree),
// and a generated 64 KB source of labels, every operand form, forward references,
// expressions and data. "lines_per_second" is the speed; "goal_fraction" is the part of
// one second that the 64 KB source takes (0.01 = a hundredth of the goal's second).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "asm/assembler.h"

namespace {

std::string generated_source(std::size_t bytes) {
    std::string s = " ORG 1000h\n";
    char line[400];
    unsigned n = 0;
    for (; s.size() < bytes; ++n) {
        std::snprintf(line, sizeof line,
                      "block%u:\n"
                      ".loop:  mov r1,#%u & 0FFh\n"
                      "        add r1,r2\n"
                      "        mov r3,@rr4\n"
                      "        mov r5,12h(r6)\n"
                      "        movw rr8,#block%u + 2 * 3\n"
                      "        cmp R20h,#5\n"
                      "        bbs R21h,#3,.loop\n"
                      "        br nz,.loop\n"
                      "        call block%u\n"
                      "        jmp @1234h(r3)\n"
                      "        db \"text %u\",0\n",
                      n, n, n, n + 1, n);
        s += line;
    }
    // The last block's call goes to this one.
    std::snprintf(line, sizeof line, "block%u: ret\n", n);
    return s + line;
}

void run(benchmark::State& state, const std::string& path, const AsmReader& reader,
         const std::vector<std::string>& dirs, std::size_t source_bytes) {
    AsmResult r;
    double seconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        bool ok = assemble(path, r, reader, dirs);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!ok) {
            state.SkipWithError(r.errors.empty() ? "cannot assemble" : r.errors[0].c_str());
            return;
        }
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["lines"] = r.lines;
    state.counters["passes"] = r.passes;
    state.counters["lines_per_second"] = r.lines * runs / seconds;
    state.counters["goal_fraction"] = seconds / runs * (65536.0 / static_cast<double>(source_bytes));
}

void BM_AssembleGenerated64K(benchmark::State& state) {
    static const std::string source = generated_source(65536);
    AsmReader reader = [](const std::string&, std::string& out) {
        out = source;
        return true;
    };
    run(state, "generated.asm", reader, {}, source.size());
}
BENCHMARK(BM_AssembleGenerated64K)->Unit(benchmark::kMillisecond);

void BM_AssembleDemo(benchmark::State& state) {
    std::string text;
    if (!asm_read_file(ZENTRIX_DEMO_SOURCE "/demo.asm", text)) {
        state.SkipWithError("no demo source");
        return;
    }
    run(state, ZENTRIX_DEMO_SOURCE "/demo.asm", asm_read_file, {ZENTRIX_DEMO_DIR}, text.size());
}
BENCHMARK(BM_AssembleDemo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
