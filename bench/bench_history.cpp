// The history's figures on ten minutes (36,000 frames) of the demo, of the program that
// blits the whole screen every frame (the native tree's build/demo) and of bench.cmc: the memory the
// history holds, reverse-step 1 at 1,000 random points (slowest, median), reverse-continue
// from the end to a breakpoint hit only near the start, and a frame back as the rewind key
// takes it (slowest of 600). Not a Google Benchmark loop: each figure is one measured run.
//
// usage: bench_history [FRAMES]   (default 36000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/codec.h"
#include "core/history.h"
#include "core/loop.h"
#include "core/machine.h"
#include "core/startup.h"
#include "cpu/cpu.h"
#include "debugger/breakpoints.h"
#include "debugger/reverse.h"
#include "debugger/script.h"
#include "sound/sound.h"

namespace {

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Runs `frames` frames from the start-up of a command file with the history on.
void run_program(const std::string& cmc, uint64_t frames) {
    free_machine_memory();
    alloc_machine_memory();
    machine_reset();
    if (!run_script_file(cmc.c_str())) {
        std::fprintf(stderr, "cannot run %s\n", cmc.c_str());
        std::exit(2);
    }
    sound_init(SPEED_DEFAULT);
    history_megabytes = HISTORY_DEFAULT_MEGABYTES;
    history_start();
    const uint64_t end = frame_count + frames;
    while (frame_count < end) run_to_step(cpu_steps() + 40000);
}

void measure(const char* name, const std::string& cmc, uint64_t frames, uint16_t near_start) {
    const auto started = std::chrono::steady_clock::now();
    run_program(cmc, frames);
    const double run_ms = milliseconds_since(started);
    const HistoryInfo info = history_info();
    std::printf("%s: %llu frames (%.0f s of console time) in %.0f ms; history %.1f MB (%s), %zu checkpoints, "
                "steps %llu..%llu\n",
                name, static_cast<unsigned long long>(info.frames), info.frames / 60.0, run_ms,
                info.bytes / 1048576.0, codec_name(), info.checkpoints, static_cast<unsigned long long>(info.first),
                static_cast<unsigned long long>(info.last));

    // reverse-step 1 at random points.
    std::mt19937_64 random(1);
    std::vector<double> times;
    for (int i = 0; i < 1000; ++i) {
        const uint64_t at = info.first + 1 + random() % (info.last - info.first - 1);
        goto_steps(at);
        const auto t = std::chrono::steady_clock::now();
        const ReverseStop s = reverse_step(1);
        times.push_back(milliseconds_since(t));
        if (!s.ok || s.steps != at - 1) {
            std::fprintf(stderr, "reverse-step went wrong at %llu\n", static_cast<unsigned long long>(at));
            std::exit(1);
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("  reverse-step 1 at 1,000 random points: median %.2f ms, 90%% %.2f ms, slowest %.2f ms\n",
                times[times.size() / 2], times[times.size() * 9 / 10], times.back());

    // reverse-continue from the end to a breakpoint hit near the start only.
    goto_steps(info.last);
    add_breakpoint(near_start, BP_EXEC, BP_ANY_VALUE, false);
    const auto t = std::chrono::steady_clock::now();
    const ReverseStop s = reverse_continue();
    const double rc_ms = milliseconds_since(t);
    breakpoint_count = 0;
    std::printf("  reverse-continue over %.0f s to %04Xh at step %llu (%s): %.0f ms\n",
                info.frames / 60.0, near_start, static_cast<unsigned long long>(s.steps), s.reason.c_str(), rc_ms);

    // The rewind key's frames back, from the end.
    goto_steps(info.last);
    double slowest = 0, total = 0;
    for (int i = 0; i < 600; ++i) {
        const auto f = std::chrono::steady_clock::now();
        history_back_one_frame();
        const double ms = milliseconds_since(f);
        slowest = std::max(slowest, ms);
        total += ms;
    }
    std::printf("  a frame back (rewind), 600 from the end: mean %.2f ms, slowest %.2f ms (a frame lasts 16.7 ms)\n",
                total / 600, slowest);
    history_stop();
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t frames = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 36000;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    run_permission = true;
    // Both programs start at 1020h with DI; the instruction after it runs once, after the reset.
    measure("demo", ZENTRIX_DEMO_DIR "/demo.cmc", frames, 0x1021);
    measure("blit", ZENTRIX_DEMO_DIR "/blit.cmc", frames, 0x1021);
    // A program that seldom halts (bench.cmc, zentrix-headless's benchmark): its second
    // instruction, at 1023h, also runs once.
    measure("bench.cmc", ZENTRIX_DEMO_SOURCE "/../tests/fixtures/bench.cmc", frames, 0x1023);
    return 0;
}
