// The sound mix of one frame at 100 % speed (367 samples, every source on) through the
// headless host's device, whose play cursor never makes the frame wait. The queue holds
// the frame's register writes spread over its lines: none, a busy program's 2,000
// (tone periods, volumes, wave bytes and the DAC) and 20,000 DAC writes, twice what
// the queue holds, so the frame is mixed ahead while it is being queued.
// "pct_of_60Hz_frame" is the time of one mixed frame in percent of a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "core/loop.h"
#include "core/machine.h"
#include "cpu/cpu.h"
#include "headless/host_headless.h"
#include "sound/sound.h"

namespace {

void set_up_generator() {
    static bool opened = false;
    if (!opened) {
        headless_quiet_boxes = true;
        headless_sound_capture = nullptr;  // the frames are written, not kept
        sound_init(100);
        opened = true;
    }
    sound_reset();
    const uint8_t writes[][2] = {
        {0x00, 0x8F}, {0x02, 0x1F}, {0x04, 0x14}, {0x06, 0x01}, {0x07, 0x23},
        {0x08, 0x00}, {0x09, 0x91}, {0x0A, 0x0C}, {0x0C, 0x00}, {0x0D, 0x05}, {0x0E, 0x40},
    };
    for (const auto& w : writes) apply_sound_write(w[0], w[1]);
    for (uint8_t k = 0; k < 32; ++k) apply_sound_write(static_cast<uint8_t>(0x20 + k), static_cast<uint8_t>(k * 37));
}

// `count` writes spread evenly over the 262 display lines of the frame.
void queue_frame_writes(uint32_t count, bool dac_only) {
    const uint32_t frame_cycles = uint32_t(LINE_CYCLES) * FRAME_LINES;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t t = static_cast<uint32_t>(uint64_t(i) * frame_cycles / count);
        line_count = static_cast<uint16_t>(t / LINE_CYCLES);
        cycle_counter = static_cast<uint16_t>(t % LINE_CYCLES);
        if (dac_only) {
            queue_sound_write(0x0E, static_cast<uint8_t>(i));
            continue;
        }
        switch (i % 4) {
            case 0: queue_sound_write(0x07, static_cast<uint8_t>(i)); break;          // tone period
            case 1: queue_sound_write(0x02, static_cast<uint8_t>(i & 0x1F)); break;   // volume
            case 2: queue_sound_write(static_cast<uint8_t>(0x30 + (i & 15)), static_cast<uint8_t>(i)); break;
            default: queue_sound_write(0x0E, static_cast<uint8_t>(i)); break;         // DAC
        }
    }
    line_count = 0;
    cycle_counter = 0;
}

void BM_SoundFrame(benchmark::State& state) {
    set_up_generator();
    line_cycles = LINE_CYCLES;
    const uint32_t writes = static_cast<uint32_t>(state.range(0));
    const bool dac_only = state.range(1) != 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        queue_frame_writes(writes, dac_only);
        sound_frame();
        sound_queue_clear();
        benchmark::DoNotOptimize(sound_mix[0]);
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    // Seconds per frame x 60 frames a second, in percent.
    state.counters["pct_of_60Hz_frame"] = 100.0 * 60.0 * spent.count() / double(state.iterations());
}
BENCHMARK(BM_SoundFrame)
    ->ArgNames({"writes", "dac_only"})
    ->Args({0, 0})
    ->Args({2000, 0})
    ->Args({20000, 1});

}  // namespace

BENCHMARK_MAIN();
