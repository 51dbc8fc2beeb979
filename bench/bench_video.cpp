// The video hot paths, each against the 16.67 ms budget of one 60 Hz frame: the
// conversion of a 200 x 160 page into a 32-bit surface (every frame), and one DMA of a
// full 200 x 160 picture from ROM (the largest ordinary transfer). The "frame_percent"
// counter is the part of one frame's budget a single run takes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "core/machine.h"
#include "core/registers.h"
#include "core/startup.h"
#include "headless/host_headless.h"
#include "video/dma.h"
#include "video/lcd.h"
#include "video/screen.h"

namespace {

constexpr double FRAME_SECONDS = 1.0 / 60.0;

void machine_200_by_160() {
    static bool ready = false;
    if (!ready) {
        headless_sound_capture = nullptr;  // the headless host: no windows, no sound kept
        alloc_machine_memory();
        ready = true;
    }
    machine_reset();
    write_reg(LCV, 0x20);  // 200 columns
    write_reg(LCH, 0x00);  // 160 rows
    std::mt19937 rng(1);
    for (std::size_t i = 0; i < VIDEO_RAM_SIZE; ++i) VIDEO_RAM[i] = static_cast<uint8_t>(rng());
    for (std::size_t i = 0; i < 16384; ++i) EXTERNAL_ROM[i] = static_cast<uint8_t>(rng());
}

using Clock = std::chrono::steady_clock;

// The wall time of one run as a percentage of a 60 Hz frame.
void report(benchmark::State& state, Clock::time_point start) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["frame_percent"] = 100.0 * seconds / static_cast<double>(state.iterations()) / FRAME_SECONDS;
}

void BM_ConvertFrame32(benchmark::State& state) {
    machine_200_by_160();
    pixel_format = PIXEL_FORMAT_32;
    const int32_t pitch = 200 * 4;
    std::vector<uint8_t> surface(static_cast<std::size_t>(pitch) * 200);
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        convert_displayed_page(surface.data(), pitch);
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
    }
    report(state, start);
}
BENCHMARK(BM_ConvertFrame32);

void BM_DmaFullPicture(benchmark::State& state) {
    machine_200_by_160();
    // ROM bank 0 -> VRAM page 0, 160 pixels a line (the rows) by 200 lines (the columns), opaque.
    const uint8_t regs[10] = {0x83, 0, 0, 159, 199, 0, 0, 0xE4, 0, 0};
    for (int r = 0; r < 10; ++r) write_reg(static_cast<uint8_t>(DMC + r), regs[r]);
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        dma_transfer();
        benchmark::ClobberMemory();
    }
    report(state, start);
}
BENCHMARK(BM_DmaFullPicture);

}  // namespace

BENCHMARK_MAIN();
