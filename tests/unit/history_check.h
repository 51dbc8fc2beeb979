// What the history's tests share: the machine as a snapshot, a frame's output (picture
// and sound), a watch that keeps the output of every frame, and a run recorded with the
// history on, buttons pressed in the message pump and at positions.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "app/input.h"
#include "core/history.h"
#include "core/input_log.h"
#include "core/loop.h"
#include "core/snapshot.h"
#include "cpu/cpu.h"
#include "machine_fixture.h"
#include "sound/sound.h"
#include "video/lcd.h"

inline std::vector<uint8_t> snapshot() {
    std::vector<uint8_t> s;
    take_snapshot(s);
    return s;
}

// What a frame left: the displayed picture and the frame's samples.
inline uint64_t frame_output() {
    const uint64_t picture = hash_bytes(displayed_page_bytes(), static_cast<std::size_t>(lcd_width) * (lcd_height / 4));
    return hash_bytes(sound_mix, samples_per_frame, picture);
}

// Watches every position and keeps the output of every frame that ends.
struct FrameWatch : RunObserver {
    std::map<uint64_t, uint64_t> frames;  // frame_count -> output
    uint64_t seen = frame_count;
    bool at(uint64_t, uint64_t) override {
        if (frame_count != seen) frames[seen = frame_count] = frame_output();
        return true;
    }
};

// Runs forward with the history on, pressing buttons at positions and in the message pump
// (a housekeeping point), keeping the machine at every step of `points`.
struct RecordedRun {
    std::map<uint64_t, std::vector<uint8_t>> machines;
    std::map<uint64_t, uint64_t> frames;
    uint64_t end = 0;
};

inline RecordedRun record_run(const std::function<void()>& prepare, const std::vector<uint64_t>& points, uint64_t end) {
    RecordedRun run;
    machine_fixture_reset();
    prepare();
    history_megabytes = HISTORY_DEFAULT_MEGABYTES;
    history_start();
    int pumps = 0;
    fake.on_pump = [&] {
        ++pumps;
        if (pumps % 700 == 0) console_button(Button::A, (pumps / 700) % 2 == 1);
        if (pumps % 1900 == 0) touch_point(pumps % 13, pumps % 10);
        if (pumps % 2300 == 0) stylus_up();
    };
    FrameWatch watch;
    for (uint64_t p : points) {
        run_to_step(p, &watch);
        run.machines[p] = snapshot();
        console_button(Button::UP, (p / 7) % 2 == 0);  // an input at a position
    }
    run_to_step(end, &watch);
    run.machines[end] = snapshot();
    run.frames = watch.frames;
    run.end = end;
    fake.on_pump = nullptr;
    return run;
}

inline std::vector<uint64_t> random_points(std::mt19937& random, uint64_t end, int n) {
    std::vector<uint64_t> points;
    for (int i = 0; i < n; ++i) points.push_back(1 + random() % (end - 1));
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}


// Records a run, then goes back to random points of it in a random order (each must be
// the machine the run had there) and forward again from the earliest (the same frames,
// picture and sound, and the same machine at the end).
inline void check_going_back(const std::function<void()>& prepare, uint32_t seed, uint64_t end) {
    std::mt19937 random(seed * 31);
    const std::vector<uint64_t> points = random_points(random, end, 12);
    const RecordedRun run = record_run(prepare, points, end);
    ASSERT_GT(history_info().checkpoints, 2u);
    EXPECT_EQ(history_info().last, end);

    // Back to every point, in a random order: the machine there.
    std::vector<uint64_t> order = points;
    std::shuffle(order.begin(), order.end(), random);
    for (uint64_t p : order) {
        ASSERT_TRUE(history_seek(p)) << p;
        EXPECT_EQ(cpu_steps(), p);
        EXPECT_EQ(snapshot(), run.machines.at(p)) << "at step " << p;
        EXPECT_TRUE(history_in_past());
    }
    // From the earliest point forward again, as the loop runs it: the same frames
    // (picture and sound) and the same machine at the end.
    ASSERT_TRUE(history_seek(points.front()));
    FrameWatch again;
    run_to_step(end, &again);
    EXPECT_EQ(snapshot(), run.machines.at(end));
    for (const auto& frame : again.frames) EXPECT_EQ(frame.second, run.frames.at(frame.first)) << frame.first;
    EXPECT_FALSE(history_in_past());
    // Past the end the machine is live again.
    run_to_step(end + 1);
    EXPECT_FALSE(input_replay);
}
