// The whole-machine snapshot, the history and movies on seeded random programs: a snapshot
// restored and run on is the run that never stopped (machine, picture, sound); going back
// K steps gives exactly the machine a fresh run of N - K steps gives, and going forward
// again the run that never went back; inputs replay where they came; a change in the past
// cuts the future; movies replay to the same frame hashes and refuse damaged files.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/input.h"
#include "asm/assembler.h"
#include "core/history.h"
#include "core/loaders.h"
#include "core/input_log.h"
#include "core/loop.h"
#include "core/movie.h"
#include "core/snapshot.h"
#include "cpu/cpu.h"
#include "debugger/reverse.h"
#include "history_check.h"
#include "machine_fixture.h"
#include "temp_dir.h"
#include "video/lcd.h"

namespace {

// A random console program: random ROM in the banks the reset maps, random RAM, and a
// sound generator that mixes every frame (no device is open, so nothing waits).
// Assembles a small source held in memory.
std::vector<uint8_t> assembled(const std::string& text) {
    AsmResult r;
    assemble("prologue.asm", r, [&](const std::string&, std::string& out) {
        out = text;
        return true;
    });
    EXPECT_TRUE(r.errors.empty()) << (r.errors.empty() ? "" : r.errors[0]);
    return r.image;
}

// A random console program: random code in the banks the reset maps behind a prologue
// that turns every interrupt on (the illegal-instruction entry comes back to it, so that
// time always passes), random RAM, and a sound generator that mixes every frame (no
// device is open, so nothing waits).
void random_machine(uint32_t seed) {
    std::mt19937 random(seed);
    for (uint32_t a = 0; a < 0x20000; ++a) {
        EXTERNAL_ROM[a] = static_cast<uint8_t>(random());
        if (EXTERNAL_ROM[a] == 0xF0) EXTERNAL_ROM[a] = 0xFF;  // no STOP: a stopped program shows little
    }
    // Every interrupt goes to a random place of the code.
    for (uint32_t v = 0x1000; v < 0x101E; v += 2) {
        EXTERNAL_ROM[v] = 0x10 + static_cast<uint8_t>(random() % 16);
        EXTERNAL_ROM[v + 1] = static_cast<uint8_t>(random());
    }
    static const std::vector<uint8_t> prologue = assembled(
        "ORG 101Eh\n DW 1020h\n MOV SPL,#0F0h\n MOV IE0,#0FFh\n MOV IE1,#0FFh\n MOV TM1C,#81h\n"
        " MOV TM1D,#20h\n MOV SGC,#8Fh\n MOV SG0TL,#40h\n MOV SG0L,#1Fh\n EI\n");
    std::copy(prologue.begin(), prologue.end(), EXTERNAL_ROM + 0x101E);
    for (std::size_t a = 0; a < INTERNAL_RAM_SIZE; ++a) INTERNAL_RAM[a] = static_cast<uint8_t>(random());
    for (std::size_t a = 0; a < EXTERNAL_RAM_SIZE; ++a) EXTERNAL_RAM[a] = static_cast<uint8_t>(random());
    // Some programs run with BRAM on, so that its bank register and windows are in play.
    bram_enabled = seed % 3 == 0;
    sound_init(SPEED_DEFAULT);
    sound_shutdown();
}

class HistoryTest : public MachineTest {
protected:
    void TearDown() override {
        history_stop();
        std::string ignored;
        movie_record_stop(&ignored);
        movie_stop_playing();
        input_log_clear();
        fake.on_pump = nullptr;
    }
};

constexpr int SEEDS = 12;

TEST_F(HistoryTest, ARestoredSnapshotRunsOnAsTheRunThatNeverStopped) {
    for (uint32_t seed = 1; seed <= SEEDS; ++seed) {
        SCOPED_TRACE(seed);
        machine_fixture_reset();
        random_machine(seed);
        run_to_step(20000 + seed * 997);
        const std::vector<uint8_t> at = snapshot();
        const uint64_t from = cpu_steps();
        FrameWatch first;
        run_to_step(from + 60000, &first);  // step by step
        const std::vector<uint8_t> end = snapshot();

        ASSERT_TRUE(restore_snapshot(at.data(), at.size()));
        EXPECT_EQ(snapshot(), at);
        FrameWatch again;
        run_to_step(from + 60000, &again);
        EXPECT_EQ(snapshot(), end);
        EXPECT_EQ(again.frames, first.frames);

        // The plain run (instructions back to back) reaches the same machine.
        ASSERT_TRUE(restore_snapshot(at.data(), at.size()));
        run_to_step(from + 60000);
        EXPECT_EQ(cpu_steps(), from + 60000);
        EXPECT_EQ(snapshot(), end);
    }
}

TEST_F(HistoryTest, ASnapshotOfAnotherLayoutIsRefused) {
    std::vector<uint8_t> s = snapshot();
    const std::vector<uint8_t> before = s;
    s[0] ^= 0xFF;
    EXPECT_FALSE(restore_snapshot(s.data(), s.size()));
    s = before;
    s.pop_back();
    EXPECT_FALSE(restore_snapshot(s.data(), s.size()));
    EXPECT_FALSE(restore_snapshot(nullptr, 0));
}

TEST_F(HistoryTest, GoingBackGivesTheMachineOfAFreshRunAndForwardAgainTheRunThatNeverWentBack) {
    for (uint32_t seed = 1; seed <= SEEDS; ++seed) {
        SCOPED_TRACE(seed);
        check_going_back([&] { random_machine(seed); }, seed, 3000000 + seed * 100007);
    }
}

TEST_F(HistoryTest, AFreshRunOfTheSameStepsGivesTheMachineTheHistoryGoesBackTo) {
    const uint64_t end = 2500000, back = 1234567;
    RecordedRun run = record_run([&] { random_machine(5); }, {}, end);
    ASSERT_TRUE(history_seek(end - back));
    const std::vector<uint8_t> there = snapshot();
    history_stop();
    // The fresh run presses the same buttons in the same pumps.
    RecordedRun fresh = record_run([&] { random_machine(5); }, {end - back}, end);
    EXPECT_EQ(fresh.machines.at(end - back), there);
}

TEST_F(HistoryTest, ALiveInputInThePastCutsTheFuture) {
    const RecordedRun run = record_run([&] { random_machine(3); }, {}, 2000000);
    ASSERT_TRUE(history_seek(900000));
    ASSERT_TRUE(input_replay);
    console_button(Button::X, true);  // a different input
    EXPECT_FALSE(input_replay);
    EXPECT_FALSE(history_in_past());
    EXPECT_EQ(history_info().last, 900000u);
    for (const InputRecord& r : input_records) EXPECT_LE(r.steps, 900000u);
    // The new future is kept as a new recording would be.
    run_to_step(2000000);
    const std::vector<uint8_t> there = snapshot();
    ASSERT_TRUE(history_seek(1000000));
    ASSERT_TRUE(history_seek(2000000));
    EXPECT_EQ(snapshot(), there);
    EXPECT_NE(there, run.machines.at(2000000));
}

TEST_F(HistoryTest, AnEditCutsTheFutureAndGoingBackAcrossItGivesTheMachineBeforeIt) {
    RecordedRun run = record_run([&] { random_machine(7); }, {990000, 1000000}, 1800000);
    // In the past at 1000000, an edit of internal RAM: the future goes.
    ASSERT_TRUE(history_seek(1000000));
    INTERNAL_RAM[0x123] ^= 0x5A;
    history_machine_changed();
    history_settle();
    EXPECT_EQ(history_info().last, 1000000u);
    const std::vector<uint8_t> edited = snapshot();
    run_to_step(1600000);
    const std::vector<uint8_t> later = snapshot();
    // Before the edit: the machine as it was; at it: the edited one; forward across it
    // again (the replay meets the change): the run after the edit.
    ASSERT_TRUE(history_seek(990000));
    EXPECT_EQ(snapshot(), run.machines.at(990000));
    run_to_step(1000000);
    EXPECT_EQ(snapshot(), edited);
    run_to_step(1600000);
    EXPECT_EQ(snapshot(), later);
    ASSERT_TRUE(history_seek(1000000));
    EXPECT_EQ(snapshot(), edited);
    EXPECT_FALSE(history_seek(1700000));  // beyond the end: nothing
}

TEST_F(HistoryTest, AnEditOfTheRomSpaceIsUndoneByGoingBack) {
    record_run([&] { random_machine(9); }, {}, 1200000);
    const uint8_t before = read_physical(0x1200);
    write_physical(0x1200, static_cast<uint8_t>(before ^ 0xFF));
    run_to_step(1600000);
    ASSERT_TRUE(history_seek(600000));
    EXPECT_EQ(read_physical(0x1200), before);
    ASSERT_TRUE(history_seek(1500000));
    EXPECT_EQ(read_physical(0x1200), static_cast<uint8_t>(before ^ 0xFF));
}

TEST_F(HistoryTest, TheBudgetThinsAndThenDropsTheOldest) {
    // The program that blits the whole screen every frame keeps the budget busy.
    ASSERT_TRUE(load_binary_file(ZENTRIX_DEMO_DIR "/blit.bin", 0x1000));
    std::mt19937 random(12);  // a picture that does not compress
    for (uint32_t a = 0x8000; a < 0xC000; ++a) EXTERNAL_ROM[a] = static_cast<uint8_t>(random());
    sound_init(SPEED_DEFAULT);
    sound_shutdown();
    history_megabytes = 1;
    history_start();
    for (int frame = 0; frame < 16000; frame += 100) {
        run_to_step(cpu_steps() + 100 * 41700);
        EXPECT_LE(history_info().bytes, 1u << 20);
    }
    const HistoryInfo info = history_info();
    EXPECT_GT(info.first, 0u);  // the oldest dropped
    EXPECT_EQ(info.last, cpu_steps());
    EXPECT_GT(frame_count, 15500u);
    // The older half is thinned, the newer half as it was made: a checkpoint every
    // HISTORY_CHECKPOINT_FRAMES frames.
    const std::size_t n = history_checkpoint_count();
    EXPECT_GT(history_checkpoint_steps(1) - history_checkpoint_steps(0),
              history_checkpoint_steps(n - 1) - history_checkpoint_steps(n - 2));
    // What is left is still exact.
    const std::vector<uint8_t> now = snapshot();
    ASSERT_TRUE(history_seek(info.first));
    ASSERT_TRUE(history_seek(info.last));
    EXPECT_EQ(snapshot(), now);
    history_megabytes = HISTORY_DEFAULT_MEGABYTES;
}

TEST_F(HistoryTest, HoldingTheRewindKeyPlaysTheFramesBackwardsAndReleasingItPlaysOnFromThere) {
    ASSERT_TRUE(load_binary_file(ZENTRIX_DEMO_DIR "/blit.bin", 0x1000));
    sound_init(SPEED_DEFAULT);
    history_start();
    // The machine after every frame end, as the run made it.
    struct Ends : RunObserver {
        std::map<uint64_t, std::vector<uint8_t>> machines;
        uint64_t seen = frame_count;
        bool at(uint64_t, uint64_t last) override {
            if (frame_count != seen) {
                seen = frame_count;
                machines[last] = snapshot();
            }
            return true;
        }
    } ends;
    // The device's play cursor moves a slot at every look.
    auto next_slot = [] { fake.positions = {int64_t((play_slot + 1) % SOUND_SLOTS * samples_per_frame)}; };
    for (int i = 0; i < 100; ++i) {
        next_slot();
        run_to_step(cpu_steps() + 41700, &ends);
    }
    const uint64_t end = cpu_steps();
    // Thirty frames back, one at a time: each the machine of its frame end.
    std::vector<uint64_t> positions;
    for (int shown = 0; shown < 30; ++shown) {
        ASSERT_TRUE(history_back_one_frame());
        positions.push_back(cpu_steps());
    }
    auto it = ends.machines.end();
    for (uint64_t p : positions) {
        --it;
        if (it->first >= end) --it;
        EXPECT_EQ(p, it->first);
        EXPECT_EQ(snapshot().size(), it->second.size());
    }
    ASSERT_TRUE(history_seek(positions.back()));
    EXPECT_EQ(snapshot(), ends.machines.at(positions.back()));
    // The loop's own rewind: held, it shows the frames going back; released, the future goes.
    ASSERT_TRUE(history_seek(end));
    fake.calls.clear();
    int pictures = 0;
    fake.on_pump = [&] {
        if (fake.count("update_screen") >= 20) rewind_held = false;
        pictures = fake.count("update_screen");
        next_slot();
    };
    next_slot();
    rewind_held = true;
    rewind_while_held();
    EXPECT_GE(pictures, 20);
    EXPECT_FALSE(rewind_held);
    EXPECT_LT(cpu_steps(), end);
    EXPECT_EQ(snapshot(), ends.machines.at(cpu_steps()));
    EXPECT_EQ(history_info().last, cpu_steps());  // played on from here, the future cut
    EXPECT_FALSE(input_replay);
    sound_shutdown();
}

// ---- Movies ----

class MovieTest : public HistoryTest {
protected:
    TempCurrentDirectory dir_{"zentrix_movie_"};
};

std::vector<uint8_t> file(const std::string& name) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    std::vector<uint8_t> bytes;
    if (!f) return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return bytes;
}

void write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Records a movie of a random program with inputs; returns the machine at its end.
std::vector<uint8_t> record_movie(uint32_t seed, bool embed, uint64_t start, uint64_t end) {
    machine_fixture_reset();
    random_machine(seed);
    run_to_step(start);
    movie_record_start("run.zxm", embed);
    int pumps = 0;
    fake.on_pump = [&] {
        if (++pumps % 900 == 0) console_button(Button::S, (pumps / 900) % 2 == 1);
    };
    run_to_step(end);
    fake.on_pump = nullptr;
    std::string error;
    EXPECT_TRUE(movie_record_stop(&error)) << error;
    return snapshot();
}

// Replays it from the same start; returns the machine where the movie ends.
std::vector<uint8_t> replay_movie(uint32_t seed, bool embed, uint64_t start, std::string* error) {
    machine_fixture_reset();
    random_machine(seed);
    if (!embed) run_to_step(start);
    if (!movie_play("run.zxm", true, error)) return {};
    while (movie_playing()) run_to_step(cpu_steps() + 10000);
    return snapshot();
}

TEST_F(MovieTest, AMovieReplaysToTheSameFrameHashes) {
    for (bool embed : {false, true}) {
        SCOPED_TRACE(embed);
        record_movie(4, embed, 5000, 2000000);
        std::string error;
        replay_movie(4, embed, 5000, &error);
        EXPECT_EQ(error, "");
        EXPECT_GT(movie_frames(), 3u);
        EXPECT_EQ(movie_frames_played(), movie_frames());
        EXPECT_FALSE(movie_mismatch().found) << movie_mismatch().frame;
    }
}

TEST_F(MovieTest, VerifyNamesTheFirstFrameThatDiffersAndWhatDiffers) {
    record_movie(6, true, 1000, 2000000);
    // The movie's third frame hash says other video memory.
    MovieData m;
    std::string error;
    std::vector<uint8_t> bytes = file("run.zxm");
    ASSERT_TRUE(parse_movie(bytes.data(), bytes.size(), &m, &error)) << error;
    m.frames[2].part[PART_VIDEO_RAM] ^= 1;
    m.frames[2].part[PART_REGISTERS] ^= 1;
    write("run.zxm", movie_bytes(m));
    replay_movie(6, true, 1000, &error);
    ASSERT_TRUE(movie_mismatch().found);
    EXPECT_EQ(movie_mismatch().frame, 3u);
    EXPECT_EQ(movie_mismatch().parts, (1u << PART_VIDEO_RAM) | (1u << PART_REGISTERS));
    EXPECT_EQ(movie_parts_text(movie_mismatch().parts), "register file, video RAM");
}

TEST_F(MovieTest, BadMoviesAreRefusedWithTheirReasonAndTheMachineAsItWas) {
    record_movie(8, true, 1000, 1200000);
    const std::vector<uint8_t> good = file("run.zxm");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<uint8_t> flipped = good, truncated(good.begin(), good.begin() + good.size() / 2), foreign = good,
                         version = good;
    flipped[good.size() / 3] ^= 0x10;
    foreign[0] = 'Q';
    version[8] = 2;
    const Case cases[] = {
        {"a damaged byte", flipped, "checksum"},
        {"cut in half", truncated, "checksum"},
        {"a foreign file", foreign, "not a Zentrix movie"},
        {"another version", version, "version 2"},
        {"empty", {}, "not a Zentrix movie"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("bad.zxm", c.bytes);
        machine_fixture_reset();
        random_machine(8);
        const std::vector<uint8_t> before = snapshot();
        std::string error;
        EXPECT_FALSE(movie_play("bad.zxm", true, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(movie_playing());
    }
    // Other program images.
    machine_fixture_reset();
    random_machine(9);
    std::string error;
    EXPECT_FALSE(movie_play("run.zxm", true, &error));
    EXPECT_NE(error.find("other program images"), std::string::npos) << error;
}

}  // namespace

TEST_F(MovieTest, ALiveInputEndsAMovieBeingPlayed) {
    record_movie(10, true, 1000, 1500000);
    machine_fixture_reset();
    random_machine(10);
    std::string error;
    ASSERT_TRUE(movie_play("run.zxm", false, &error)) << error;
    run_to_step(cpu_steps() + 300000);
    ASSERT_TRUE(movie_playing());
    console_button(Button::Z, true);  // the player takes over
    EXPECT_FALSE(input_replay);
    run_to_step(cpu_steps() + 100000);
    EXPECT_FALSE(movie_playing());
}

// ---- Reverse execution ----

namespace {

class ReverseTest : public HistoryTest {
protected:
    std::map<std::string, uint16_t> labels;
    void SetUp() override {
        HistoryTest::SetUp();
        AsmResult r;
        const std::string text =
            "ORG 1020h\n"
            "start: MOV SPL,#0F0h\n MOV r0,#0\n"
            "loop: INC r0\n"
            "call_sub: CALL sub\n"
            "after: NOP\n BR loop\n"
            "sub: INC r1\n"
            "call_leaf: CALL leaf\n"
            "back_in_sub: RET\n"
            "leaf: INC r2\n RET\n";
        assemble("main.asm", r, [&](const std::string&, std::string& out) {
            out = text;
            return true;
        });
        ASSERT_TRUE(r.errors.empty()) << r.errors[0];
        std::copy(r.image.begin(), r.image.end(), EXTERNAL_ROM + r.start);
        for (const AsmSymbol& s : r.symbols) labels[s.name] = static_cast<uint16_t>(s.value);
        sound_init(SPEED_DEFAULT);
        sound_shutdown();
        history_start();
        run_to_step(200000);
    }
    // Steps forward (with the history recording) until pc reaches a label.
    void run_to_label(const char* name) {
        for (int i = 0; i < 100 && pc != labels.at(name); ++i) run_to_step(cpu_steps() + 1);
        ASSERT_EQ(pc, labels.at(name));
    }
};

TEST_F(ReverseTest, WithoutAHistoryEveryCommandSaysSo) {
    history_stop();
    for (const ReverseStop& s : {reverse_step(1), reverse_next(), reverse_continue(), reverse_finish(), goto_steps(5)}) {
        EXPECT_FALSE(s.ok);
        EXPECT_NE(s.error.find("history"), std::string::npos) << s.error;
    }
    EXPECT_EQ(history_json(), "{\"error\":\"no history\"}");
}

TEST_F(ReverseTest, ReverseStepGivesTheMachineOfTheStepBefore) {
    std::vector<std::vector<uint8_t>> machines;
    for (int i = 0; i < 5; ++i) {
        machines.push_back(snapshot());
        run_to_step(cpu_steps() + 1);
    }
    const uint64_t now = cpu_steps();
    for (int k = 1; k <= 5; ++k) {
        ASSERT_TRUE(goto_steps(now).ok);
        const ReverseStop s = reverse_step(static_cast<uint64_t>(k));
        ASSERT_TRUE(s.ok) << s.error;
        EXPECT_EQ(s.reason, "step");
        EXPECT_EQ(s.steps, now - k);
        EXPECT_EQ(snapshot(), machines[5 - k]);
    }
    // Past the start: the start, reason "history".
    const ReverseStop start = reverse_step(1000000000);
    EXPECT_EQ(start.reason, "history");
    EXPECT_EQ(start.steps, history_info().first);
    EXPECT_EQ(reverse_stop_json(start).find("\"reason\":\"history\""), reverse_stop_json(start).find("\"reason\""));
}

TEST_F(ReverseTest, ReverseContinueStopsAtTheLatestEarlierBreakpointHit) {
    run_to_label("call_leaf");
    const uint64_t hit = cpu_steps();
    run_to_label("after");
    run_to_step(cpu_steps() + 3);
    add_breakpoint(labels.at("call_leaf"), BP_EXEC, BP_ANY_VALUE, false);
    ReverseStop s = reverse_continue();
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.reason, "breakpoint");
    EXPECT_EQ(s.breakpoint, 0);
    EXPECT_EQ(s.steps, hit);
    EXPECT_EQ(pc, labels.at("call_leaf"));
    // The one before is one round of the loop earlier.
    s = reverse_continue();
    EXPECT_EQ(s.reason, "breakpoint");
    EXPECT_LT(s.steps, hit);
    EXPECT_EQ(pc, labels.at("call_leaf"));
    // A write watchpoint on r1's byte: the INC in sub.
    breakpoint_count = 0;
    add_breakpoint(0x01, BP_WRITE_MEM, BP_ANY_VALUE, false);
    s = reverse_continue();
    EXPECT_EQ(s.reason, "breakpoint");
    EXPECT_EQ(pc, labels.at("call_leaf"));  // the stop comes after the instruction that wrote
    EXPECT_EQ(s.breakpoint, -1);
    // Without any: the start of the history.
    breakpoint_count = 0;
    s = reverse_continue();
    EXPECT_EQ(s.reason, "history");
    EXPECT_EQ(s.steps, history_info().first);
}

TEST_F(ReverseTest, ReverseFinishGoesBackToTheCallAndReverseNextOverIt) {
    run_to_label("leaf");
    run_to_step(cpu_steps() + 1);  // inside leaf
    ReverseStop s = reverse_finish();
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.reason, "finish");
    EXPECT_EQ(pc, labels.at("call_leaf"));
    s = reverse_finish();
    EXPECT_EQ(pc, labels.at("call_sub"));
    // After sub returned, reverse-next goes back over the whole call.
    run_to_label("after");
    s = reverse_next();
    EXPECT_EQ(s.reason, "next");
    EXPECT_EQ(pc, labels.at("call_sub"));
    s = reverse_next();
    EXPECT_EQ(pc, labels.at("loop"));
}

TEST_F(ReverseTest, HistoryAnswersWithItsSpan) {
    const HistoryInfo info = history_info();
    char expected[160];
    std::snprintf(expected, sizeof expected, "{\"first\":%llu,\"last\":%llu,\"frames\":%llu,\"bytes\":%llu}",
                  static_cast<unsigned long long>(info.first), static_cast<unsigned long long>(info.last),
                  static_cast<unsigned long long>(info.frames), static_cast<unsigned long long>(info.bytes));
    EXPECT_EQ(history_json(), expected);
    EXPECT_EQ(info.last, cpu_steps());
    EXPECT_FALSE(goto_steps(info.last + 1).ok);
    EXPECT_TRUE(goto_steps(info.first).ok);
}

}  // namespace
