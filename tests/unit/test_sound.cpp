// The sound generator: exact samples of the four sources, the time at which a queued
// write takes effect, the queue at its limit, speeds, and the pacing over the fake
// sound device.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/main_window.h"
#include "core/host.h"
#include "core/loop.h"
#include "core/registers.h"
#include "cpu/cpu.h"
#include "machine_fixture.h"
#include "sound/sound.h"

namespace {

// Register indexes within the generator (register - 40h).
constexpr uint8_t I_SGC = SGC - SGC, I_SG0L = SG0L - SGC, I_SG1L = SG1L - SGC, I_SG0TH = SG0TH - SGC,
                  I_SG0TL = SG0TL - SGC, I_SG1TL = SG1TL - SGC, I_SG2L = SG2L - SGC, I_SG2TL = SG2TL - SGC,
                  I_SGDA = SGDA - SGC, I_SG0W0 = SG0W0 - SGC, I_SG1W0 = SG1W0 - SGC;

// Drives the generator one frame at a time: set and write_at queue register writes with a frame
// time, frame mixes them and returns the samples. The open fake device holds 16 slots of one frame
// each.
class SoundTest : public MachineTest {
protected:
    // Tests with several cases call this again inside their loops. It has to bring back the
    // generator, the fake device and the frame clock, since sources left on by one case would
    // sound in the next.
    void SetUp() override {
        MachineTest::SetUp();
        sound_clear_state();
        fake_host_reset();
        line_cycles = LINE_CYCLES;
        line_count = 0;
        cycle_counter = 0;
        open();
    }

    void open(uint16_t speed = 100) { ASSERT_TRUE(sound_init(speed)); }

    // Queues a write at `time` cycles into the frame.
    static void write_at(uint32_t time, uint8_t index, uint8_t value) {
        line_count = static_cast<uint16_t>(time / LINE_CYCLES);
        cycle_counter = static_cast<uint16_t>(time % LINE_CYCLES);
        queue_sound_write(index, value);
    }

    static void set(uint8_t index, uint8_t value) { write_at(0, index, value); }

    // One frame end; unless the test set the cursor, it has moved on by one slot.
    std::vector<uint8_t> frame() {
        // Placing the cursor at the start of the next slot lets the wait finish at its first look.
        // The remainder wraps slot 15 round to slot 0.
        if (fake.positions.empty()) fake.positions = {int64_t((play_slot + 1) % 16 * samples_per_frame)};
        sound_frame();
        // Writes queued during the wait inside sound_frame survive this call and belong to the
        // next frame, so the queue may still hold entries afterwards.
        sound_queue_clear();
        return std::vector<uint8_t>(sound_mix, sound_mix + samples_per_frame);
    }
};

// ---- Register application ----

TEST_F(SoundTest, WaveBytesHoldTwoSignedNibblesLowFirst) {
    // Each nibble is a signed 4-bit number times 16. In 8Fh the low F is -1 and gives -16 at entry
    // 6; the high 8 is -8 and gives -128 at entry 7. Byte n fills entries 2n and 2n + 1.
    apply_sound_write(I_SG0W0 + 3, 0x8F);
    EXPECT_EQ(wave_table[0][6], -16);
    EXPECT_EQ(wave_table[0][7], -128);
    apply_sound_write(I_SG1W0 + 15, 0x70);
    EXPECT_EQ(wave_table[1][30], 0);
    EXPECT_EQ(wave_table[1][31], 112);
    EXPECT_EQ(wave_table[0][31], 0);  // channel 0 untouched
    EXPECT_EQ(sound_regs[I_SG1W0 + 15], 0x70);
}

// The constant is divided before the multiplication by 4, so the fraction is lost early: 59,031 x
// 4 = 236,124. Multiplying first would give 236,127. A period of 0 yields a step of 0, which holds
// the channel still.
TEST_F(SoundTest, PeriodGivesThePhaseStep) {
    struct Case { uint8_t high, low; uint32_t step; };
    // (1,301,652,727 / 22,050) * 4 = 236,124, divided by the 12-bit period.
    const Case cases[] = {
        {0x00, 0x00, 0}, {0x00, 0x01, 236124}, {0x01, 0x23, 236124 / 0x123},
        {0x0F, 0xFF, 57}, {0xF1, 0x00, 236124 / 0x100},  // the high nibble of TH is not part of it
    };
    for (const Case& c : cases) {
        apply_sound_write(I_SG0TH, c.high);
        apply_sound_write(I_SG0TL, c.low);
        EXPECT_EQ(phase_step[0], c.step) << std::hex << int(c.high) << " " << int(c.low);
    }
    apply_sound_write(I_SG1TL, 0xFF);
    apply_sound_write(I_SG2TL, 0xFF);
    EXPECT_EQ(phase_step[1], 236124 / 0xFF);  // SG1TH and SG2TH still 0
    EXPECT_EQ(phase_step[2], 236124 / 0xFF);
}

TEST_F(SoundTest, PitchKeysMoveTheStepConstant) {
    EXPECT_EQ(raise_sound_step(), 1302652727);
    EXPECT_EQ(lower_sound_step(), 1301652727);
    // The limit is tested before the subtraction, so 10,001 still drops by a whole million to
    // -989,999, while 10,000 stays as it is.
    sound_step_constant = 10001;
    EXPECT_EQ(lower_sound_step(), -989999);
    EXPECT_EQ(lower_sound_step(), -989999);  // below 10,001: only shown
    sound_step_constant = 10000;
    EXPECT_EQ(lower_sound_step(), 10000);
    sound_step_constant = 2147000000;
    // The sum 2,148,000,000 exceeds the signed 32-bit range, so the expected result is the wrapped
    // value -2,146,967,296.
    EXPECT_EQ(raise_sound_step(), int32_t(2147000000u + 1000000u));
}

// The queued DAC write must vanish without being applied later. FFh in SG0TL with a high part of 0
// leaves channel 0 with period 255, a step of 925.
TEST_F(SoundTest, ResetAppliesZeroesAndFfToSg0tlAndEmptiesTheQueue) {
    set(I_SGDA, 0x40);
    apply_sound_write(I_SG0TH, 0x05);
    sound_reset();
    EXPECT_EQ(sound_queue_length(), 0u);
    EXPECT_EQ(sound_regs[I_SG0TH], 0x00);
    EXPECT_EQ(sound_regs[I_SG0TL], 0xFF);
    EXPECT_EQ(phase_step[0], 236124u / 0xFF);
    EXPECT_EQ(noise_register, 1u);  // a reset leaves the generator's own state
}

TEST_F(SoundTest, MachineResetQueuesTheClearedRegistersButNotTheTimers) {
    machine_reset();
    bool timer_queued = false;
    for (uint32_t i = 0; i < sound_queue_length(); ++i) {
        // Queue entries hold the index within the generator; adding SGC gives back the register
        // number to compare with the timer range.
        uint8_t r = static_cast<uint8_t>(sound_queue_entry(i).index + SGC);
        if (r >= TM0C && r <= CLKT) timer_queued = true;
    }
    EXPECT_FALSE(timer_queued);
    // 64 registers less the five timers are entries 0 to 58, so the additional WDTC write is entry
    // 59.
    ASSERT_EQ(sound_queue_length(), 64u - 5u + 1u);  // every register once, then WDTC = 38h
    EXPECT_EQ(sound_queue_entry(59).index, WDTC - SGC);
    EXPECT_EQ(sound_queue_entry(59).value, 0x38);
}

// ---- Exact samples ----

struct SampleCase {
    const char* name;
    std::vector<std::pair<uint8_t, uint8_t>> writes;
    uint8_t expected;
};

// A sample is the sum of the sources divided by 4, plus 128. Bit 7 of SGC is the master switch;
// bits 0 to 3 enable tone 0, tone 1, noise and the DAC. DAC 40h alone gives 64 / 4 + 128 = 144 =
// 90h. With a tone of -124 added, -60 / 4 + 128 = 113 = 71h.
TEST_F(SoundTest, SteadySamplesOfTheSources) {
    // Tone entries 112 at volume 31 give 108, the noise at volume 31 gives -108 (bit 0).
    const SampleCase cases[] = {
        {"DAC alone", {{I_SGC, 0x88}, {I_SGDA, 0x40}}, 0x90},
        {"DAC bit without master", {{I_SGC, 0x08}, {I_SGDA, 0x40}}, 0x80},
        {"master off mutes tones", {{I_SGC, 0x07}, {I_SG0W0, 0x77}, {I_SG0L, 31}}, 0x80},
        {"master on, nothing enabled", {{I_SGC, 0x80}, {I_SGDA, 0x40}}, 0x80},
        {"still tone, full volume", {{I_SGC, 0x81}, {I_SG0W0, 0x77}, {I_SG0L, 31}}, 0x9B},
        {"tone 1 off leaves its wave out", {{I_SGC, 0x81}, {I_SG1W0, 0x77}, {I_SG1L, 31}}, 0x80},
        {"volume takes five bits", {{I_SGC, 0x82}, {I_SG1W0, 0x77}, {I_SG1L, 0xFF}}, 0x9B},
        {"noise bit 0 is negative", {{I_SGC, 0x84}, {I_SG2L, 31}}, 0x65},
        {"DAC and negative tone", {{I_SGC, 0x89}, {I_SG0W0, 0x88}, {I_SG0L, 31}, {I_SGDA, 0x40}}, 0x71},
        {"all four", {{I_SGC, 0x8F}, {I_SG0W0, 0x77}, {I_SG0L, 31}, {I_SG1W0, 0x77}, {I_SG1L, 31},
                      {I_SG2L, 31}, {I_SGDA, 0xFF}}, 0xDA},  // 255 + 108 + 108 - 108 = 363
    };
    for (const SampleCase& c : cases) {
        SetUp();
        for (const auto& w : c.writes) set(w.first, w.second);
        // No period is set, so the phases stand still and every sample is alike.
        std::vector<uint8_t> s = frame();
        ASSERT_EQ(s.size(), 367u);
        EXPECT_EQ(s[0], c.expected) << c.name;
        EXPECT_EQ(s[366], c.expected) << c.name;
    }
}

TEST_F(SoundTest, SumKeepsItsLow8Bits) {
    // Turns the noise positive, +108 instead of -108. No noise period is set, so the bit keeps
    // this value for the whole frame. The sum 579 / 4 + 128 = 272 is 110h, of which 10h remains.
    noise_bit = 1;
    for (auto w : {std::pair<uint8_t, uint8_t>{I_SGC, 0x8F}, {I_SG0W0, 0x77}, {I_SG0L, 31}, {I_SG1W0, 0x77},
                   {I_SG1L, 31}, {I_SG2L, 31}, {I_SGDA, 0xFF}})
        set(w.first, w.second);
    EXPECT_EQ(frame()[0], 0x10);  // (255 + 3 x 108) / 4 + 128 = 272
}

// One entry spans 2,048 phase units, so 32 entries fill the 16-bit phase and the wave repeats
// after 64 samples. Both divisions truncate on their own, first volume / 32, then / 4; rounding
// down instead would change the negative samples.
TEST_F(SoundTest, ToneInterpolatesBetweenEntriesAndTruncatesTowardZero) {
    // A step of 1024 walks half an entry a sample: entries 112 and -128, then zeroes.
    sound_step_constant = 256 * 22050;
    set(I_SGC, 0x81);
    set(I_SG0L, 31);
    set(I_SG0W0, 0x87);
    set(I_SG0TL, 1);
    std::vector<uint8_t> s = frame();
    // Checked after the frame, because queued writes reach the step only when they are applied.
    EXPECT_EQ(phase_step[0], 1024u);
    EXPECT_EQ(s[0], 0x9B);   // 112: 3472 / 32 = 108, / 4 = 27
    EXPECT_EQ(s[1], 0x7F);   // (112 - 128) / 2 = -8: -248 / 32 = -7, / 4 = -1
    EXPECT_EQ(s[2], 0x61);   // -128: -124, -31
    EXPECT_EQ(s[3], 0x71);   // -64: -62, -15
    EXPECT_EQ(s[4], 0x80);
    EXPECT_EQ(s[63], 0x8D);  // entry 31 blends into entry 0: 56, 54, 13
    EXPECT_EQ(s[64], 0x9B);  // the phase wraps at 16 bits
}

TEST_F(SoundTest, StillChannelOutputsItsCurrentEntry) {
    set(I_SGC, 0x81);
    set(I_SG0L, 16);
    set(I_SG0W0 + 2, 0x07);  // entry 4 = 112
    // The top five bits of the phase choose the entry and the lower 11 are the fraction, so this
    // points exactly at entry 4. With no period set it stays there: 112 x 16 / 32 = 56, / 4 = 14,
    // giving 142.
    tone_phase[0] = 4 << 11;
    std::vector<uint8_t> s = frame();
    EXPECT_EQ(phase_step[0], 0u);
    EXPECT_EQ(tone_phase[0], 4 << 11);
    for (uint8_t v : s) ASSERT_EQ(v, 128 + (112 * 16 / 32) / 4);
}

// The register starts at 1 and shifts before each sample is formed, so its single bit reaches bit
// 31 after 31 shifts, at sample 30. The feedback also sets bit 18, which needs 13 more shifts and
// shows at sample 43. The step is more than three times 65,536, yet only one shift happens per
// sample.
TEST_F(SoundTest, NoiseShiftsOncePerOverflowWithItsFeedbackTaps) {
    set(I_SGC, 0x84);
    set(I_SG2L, 31);
    set(I_SG2TL, 1);  // a step of 236,124: one shift every sample
    std::vector<uint8_t> s = frame();
    for (int k = 0; k < 30; ++k) ASSERT_EQ(s[k], 0x65) << k;
    EXPECT_EQ(s[30], 0x9B);  // bit 31 reached: XOR 00040001h sets bit 0
    for (int k = 31; k < 43; ++k) ASSERT_EQ(s[k], 0x65) << k;
    EXPECT_EQ(s[43], 0x9B);  // the tap at bit 18 arrives at bit 31
    // All whole overflows are removed from the phase, not just one, so it stays below 65,536 even
    // with this large step.
    EXPECT_LT(noise_phase, 0x10000u);
}

// ---- Timing of queued writes ----

TEST_F(SoundTest, QueuedWriteCarriesItsFrameTime) {
    line_count = 200;
    cycle_counter = 17;
    // Goes through the ordinary register write, which shows that it feeds the queue with the
    // current frame time, 63,617 here.
    write_reg(SGDA, 0x40);
    ASSERT_EQ(sound_queue_length(), 1u);
    const sound_event e = sound_queue_entry(0);
    EXPECT_EQ(e.index, I_SGDA);
    EXPECT_EQ(e.value, 0x40);
    EXPECT_EQ(e.time, 200u * 318 + 17);
}

// Sample k covers cycles 269k up to 269(k + 1), and a write inside that span already counts for
// the whole sample. Sample 236 runs from 63,484 to 63,752, so a write at 63,600 is heard from
// there on.
TEST_F(SoundTest, WriteAtLine200TakesEffectAtSample236) {
    set(I_SGC, 0x88);
    write_at(318 * 200, I_SGDA, 0x40);  // 63,600 cycles; 269 cycles a sample
    std::vector<uint8_t> s = frame();
    EXPECT_EQ(s[235], 0x80);
    EXPECT_EQ(s[236], 0x90);
    EXPECT_EQ(s[366], 0x90);
}

TEST_F(SoundTest, WriteTimesAgainstSampleBoundaries) {
    struct Case { uint32_t time; int first; };
    // 367 samples of 269 cycles cover only 98,723 of the frame's 98,898 cycles. The last sample
    // takes the remaining 175 as well, so a write at 98,897 is still heard in it.
    const Case cases[] = {
        {0, 0}, {268, 0}, {269, 1}, {270, 1}, {98722, 366}, {98897, 366},  // the last sample ends at 98,898
    };
    for (const Case& c : cases) {
        SetUp();
        set(I_SGC, 0x88);
        write_at(c.time, I_SGDA, 0x40);
        std::vector<uint8_t> s = frame();
        // A write due in sample 0 has no earlier sample to compare with.
        if (c.first > 0) {
            EXPECT_EQ(s[c.first - 1], 0x80) << c.time;
        }
        EXPECT_EQ(s[c.first], 0x90) << c.time;
    }
}

TEST_F(SoundTest, WritesBeyondTheFrameStillReachTheRegisters) {
    write_at(400 * 318, I_SGDA, 0x33);
    frame();
    EXPECT_EQ(sound_regs[I_SGDA], 0x33);
    EXPECT_EQ(sound_queue_length(), 0u);
}

TEST_F(SoundTest, FullQueueMixesAheadAndLosesNothing) {
    // 20,000 DAC writes, one every 4 cycles: twice what the queue holds.
    set(I_SGC, 0x88);
    // Applies the SGC write first, so the queue is empty before the flood starts.
    frame();
    const uint32_t writes = 20000;
    for (uint32_t i = 0; i < writes; ++i) {
        // The value changes every 64 writes, or 256 cycles, which is close to one sample. A write
        // lost or applied at the wrong time would therefore show up in the mix.
        write_at(4 * i, I_SGDA, static_cast<uint8_t>(i / 64));
        ASSERT_LE(sound_queue_length(), SOUND_QUEUE_WRITES);
    }
    std::vector<uint8_t> s = frame();
    for (uint32_t k = 0; k < samples_per_frame; ++k) {
        const uint32_t end = k + 1 == samples_per_frame ? SOUND_FRAME_CYCLES : (k + 1) * 269;
        // Rounding end / 4 up gives the number of writes due before end, and one less is the index
        // of the last. For sample 0, end = 269 gives 68 - 1 = 67, whose time 268 is just inside.
        uint32_t last = (end + 3) / 4 - 1;  // the last write due before the sample ends
        // The writes stop at cycle 79,996, so later samples keep the final value.
        if (last >= writes) last = writes - 1;
        ASSERT_EQ(s[k], static_cast<uint8_t>(128 + uint8_t(last / 64) / 4)) << k;
    }
    EXPECT_EQ(sound_regs[I_SGDA], static_cast<uint8_t>((writes - 1) / 64));
}

// With no device there is no frame to mix ahead. Ten writes beyond the limit push out values 0 to
// 9, so the register holds 9 and the oldest entry left is 10.
TEST_F(SoundTest, FullQueueWithoutDeviceAppliesTheOldestWrite) {
    sound_clear_state();
    for (uint32_t i = 0; i < SOUND_QUEUE_WRITES + 10; ++i) set(I_SGDA, static_cast<uint8_t>(i));
    EXPECT_EQ(sound_queue_length(), SOUND_QUEUE_WRITES);
    EXPECT_EQ(sound_regs[I_SGDA], 9);
    EXPECT_EQ(sound_queue_entry(0).value, 10);
}

// ---- Speeds ----

TEST_F(SoundTest, SpeedsGiveSamplesPerFrameAndBufferSize) {
    // The count is 36,750 / speed with the fraction dropped: 100 gives 367 and 25 gives 1470.
    // Speeds run from 10 to 36,750, where one sample is left; the buffer follows with 16 slots of
    // that size.
    struct Case { uint16_t speed; uint32_t samples; };
    const Case cases[] = {
        {100, 367}, {50, 735}, {25, 1470}, {10, 3675}, {36750, 1},
        {9, 367}, {0, 367}, {36751, 367}, {65535, 367},  // refused: the normal speed
    };
    for (const Case& c : cases) {
        SetUp();
        ASSERT_TRUE(sound_init(c.speed));
        EXPECT_EQ(samples_per_frame, c.samples) << c.speed;
        EXPECT_EQ(fake.sound_buffer.size(), 16 * c.samples) << c.speed;
    }
    EXPECT_EQ(checked_speed(75), 75);
}

TEST_F(SoundTest, QuarterSpeedFrameFillsItsSlot) {
    open(25);
    EXPECT_EQ(fake.sound_buffer.size(), 23520u);
    set(I_SGC, 0x88);
    set(I_SGDA, 0x40);
    frame();
    ASSERT_EQ(write_slot, 0);
    for (uint32_t i = 0; i < 1470; ++i) ASSERT_EQ(fake.sound_buffer[i], 0x90) << i;
    EXPECT_EQ(fake.sound_buffer[1470], 0x80);
}

TEST_F(SoundTest, OneSampleFramesWork) {
    open(36750);
    set(I_SGC, 0x88);
    // One sample spans the whole frame, so even a write this late decides its value.
    write_at(98000, I_SGDA, 0x40);
    frame();
    EXPECT_EQ(sound_mix[0], 0x90);
}

// ---- Device set-up ----

TEST_F(SoundTest, InitAnnouncesOpensSilencesAndSetsWriteSlot) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(sound_init(100));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Please wait. Autodetecting..........\n");
    EXPECT_TRUE(sound_device_open());
    EXPECT_EQ(fake.sound_buffer, std::vector<uint8_t>(16 * 367, 0x80));
    EXPECT_EQ(write_slot, 1);
    EXPECT_EQ(play_slot, 0u);
    EXPECT_FALSE(quit_requested);
}

TEST_F(SoundTest, FailedOpenRequestsQuit) {
    // Removes the device calls made by SetUp, so the counts below start from zero.
    fake_host_reset();
    fake.sound_open_ok = false;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(sound_init(100));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(quit_requested);
    EXPECT_FALSE(sound_device_open());
    set(I_SGDA, 0x12);
    sound_frame();  // no device: nothing to wait for or write to, the registers still follow
    EXPECT_EQ(fake.count("sound_position"), 0);
    EXPECT_EQ(fake.count("sound_write"), 0);
    EXPECT_EQ(sound_regs[I_SGDA], 0x12);
}

// The second shutdown finds the device closed and must not close it again, so the count stays at
// one.
TEST_F(SoundTest, ShutdownClosesAndStopsPacing) {
    sound_shutdown();
    EXPECT_EQ(fake.count("sound_close"), 1);
    EXPECT_FALSE(sound_device_open());
    sound_frame();
    EXPECT_EQ(fake.count("sound_position"), 0);
    sound_shutdown();
    EXPECT_EQ(fake.count("sound_close"), 1);
}

TEST_F(SoundTest, SilenceFillsTheRangeInsideTheBuffer) {
    sound_shutdown();
    fake.calls.clear();
    sound_silence(0, 100);  // no device
    EXPECT_EQ(fake.count("sound_fill"), 0);
    open();
    std::fill(fake.sound_buffer.begin(), fake.sound_buffer.end(), 0x11);
    // Opening the device fills the buffer with silence; clearing the record keeps that fill out of
    // the counts.
    fake.calls.clear();
    sound_silence(0, 0);
    EXPECT_EQ(fake.count("sound_fill"), 0);
    sound_silence(10, 5);
    EXPECT_EQ(fake.sound_buffer[9], 0x11);
    EXPECT_EQ(fake.sound_buffer[10], 0x80);
    EXPECT_EQ(fake.sound_buffer[14], 0x80);
    EXPECT_EQ(fake.sound_buffer[15], 0x11);
    sound_silence(16 * 367 - 2, 1000);  // cut at the end of the buffer
    EXPECT_EQ(fake.sound_buffer.back(), 0x80);
    EXPECT_EQ(fake.count("sound_fill"), 2);
}

// ---- Pacing ----

TEST_F(SoundTest, WaitPumpsUntilTheCursorLeavesItsSlot) {
    ASSERT_TRUE(sound_init(100));
    // Positions 0 and 366 both lie in slot 0, so each costs a pump; 1106 lies in slot 3. The slot
    // to write is the one left behind, 0, even though the cursor has passed over two others.
    fake.positions = {0, 366, 3 * 367 + 5};
    wait_for_slot();
    EXPECT_EQ(fake.pump_count, 2);
    EXPECT_EQ(write_slot, 0);  // the slot the cursor has just left
    EXPECT_EQ(play_slot, 3u);
    fake.positions = {3 * 367, 4 * 367};
    wait_for_slot();
    EXPECT_EQ(write_slot, 3);
    EXPECT_EQ(play_slot, 4u);
}

TEST_F(SoundTest, FrameGoesIntoTheSlotJustPlayed) {
    set(I_SGC, 0x88);
    set(I_SGDA, 0x40);
    fake.positions = {7 * 367};
    frame();
    EXPECT_EQ(write_slot, 0);
    EXPECT_EQ(fake.sound_buffer[0], 0x90);
    EXPECT_EQ(fake.sound_buffer[366], 0x90);
    EXPECT_EQ(fake.sound_buffer[367], 0x80);
    fake.positions = {8 * 367};
    frame();
    EXPECT_EQ(write_slot, 7);
    EXPECT_EQ(fake.sound_buffer[7 * 367], 0x90);
}

TEST_F(SoundTest, QuitMessageEndsTheWait) {
    ASSERT_TRUE(sound_init(100));
    // The cursor never leaves slot 0 here, so only the quit can end the wait.
    fake.position_default = 0;
    fake.pump_quit = true;
    wait_for_slot();
    EXPECT_TRUE(quit_requested);
    EXPECT_EQ(fake.pump_count, 1);
    EXPECT_EQ(write_slot, 1);  // unchanged
    EXPECT_EQ(play_slot, 0u);
}

// Between two looks at the play cursor the wait pumps messages and then gives the
// processor away until about when the slot ends; it returns as soon as the cursor is
// in another slot.
TEST_F(SoundTest, WaitSleepsBrieflyBetweenLooksAtTheCursor) {
    ASSERT_TRUE(sound_init(100));
    fake.positions = {10, 200, 366, 367};
    fake.pump_count = 0;
    fake.wait_count = 0;
    wait_for_slot();
    EXPECT_EQ(fake.pump_count, 3);
    EXPECT_EQ(fake.wait_count, 3);
    // Until about the end of the slot, a millisecond early; then a millisecond at a time.
    EXPECT_EQ(fake.waits, (std::vector<uint32_t>{(357 * 1000 / 22050) - 1, (167 * 1000 / 22050) - 1, 1}));
    EXPECT_EQ(play_slot, 1u);
    EXPECT_EQ(write_slot, 0);

    fake.pump_quit = true;  // a quit ends the wait without sleeping once more
    // Position 400 still lies in slot 1, the current one, so without the quit the wait would go
    // on.
    fake.positions = {400};
    fake.wait_count = 0;
    wait_for_slot();
    EXPECT_TRUE(quit_requested);
    EXPECT_EQ(fake.wait_count, 0);
}

// After a quit the cursor is no longer read, but the mixed frame is still handed to the device.
TEST_F(SoundTest, FrameAfterQuitWritesWithoutWaiting) {
    fake.calls.clear();
    quit_requested = true;
    frame();
    EXPECT_EQ(fake.count("sound_position"), 0);
    EXPECT_EQ(fake.count("sound_write"), 1);
}

TEST_F(SoundTest, FailedPlayPositionShowsTheBoxUntilCancelled) {
    ASSERT_TRUE(sound_init(100));
    // A position of -1 stands for a failed read. The wait gives up at once: nothing is pumped and
    // the slots stay unchanged.
    fake.positions = {-1};
    wait_for_slot();
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].text, "Unable to GetCurPos.");
    EXPECT_EQ(fake.boxes[0].caption, "Grr..");
    EXPECT_EQ(fake.boxes[0].style, BOX_OKCANCEL | BOX_EXCLAMATION | BOX_SYSTEM_MODAL);
    EXPECT_EQ(write_slot, 1);
    EXPECT_EQ(fake.pump_count, 0);

    // Three failed reads give two boxes: the first was answered with OK, the second with Cancel,
    // and the third shows none.
    fake.box_answers = {ANSWER_CANCEL};
    fake.positions = {-1, -1};
    wait_for_slot();
    wait_for_slot();
    EXPECT_EQ(fake.boxes.size(), 2u);  // OK showed it again; Cancel silenced it
}

// Turning sound off replaces only the samples. The cursor is still read, which keeps the frame
// rate, and the registers follow, so nothing is out of date when sound comes back.
TEST_F(SoundTest, SoundOffKeepsPacingWithSilentFrames) {
    fake.calls.clear();
    sound_enabled = false;
    set(I_SGC, 0x88);
    set(I_SGDA, 0x40);
    fake.positions = {2 * 367};
    frame();
    EXPECT_EQ(fake.count("sound_position"), 1);
    EXPECT_EQ(sound_regs[I_SGDA], 0x40);
    for (uint32_t i = 0; i < 367; ++i) ASSERT_EQ(fake.sound_buffer[i], 0x80);
}

// Misc > Sound Off is handled inside the frame end's wait, after the frame was mixed:
// what reaches the device from then on is silence, that frame included; Sound On lets
// the next frame play.
TEST_F(SoundTest, SoundOffDuringTheWaitSilencesTheFrameAlreadyMixed) {
    set(I_SGC, 0x88);
    set(I_SGDA, 0x40);  // a steady 90h
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const uint32_t slot = play_slot;
        fake.positions = {int64_t(slot * 367), int64_t((slot + 1) % 16 * 367)};
        fake.on_pump = [] { change_sound(false); };
        frame();
        fake.on_pump = nullptr;
        EXPECT_FALSE(sound_enabled);
        EXPECT_EQ(fake.sound_buffer, std::vector<uint8_t>(16 * 367, 0x80));
        change_sound(true);
        frame();
        EXPECT_EQ(fake.sound_buffer[write_slot * 367u], 0x90);  // sound is back the next frame
    }
}

TEST_F(SoundTest, WritesMadeDuringTheWaitBelongToTheNextFrame) {
    set(I_SGC, 0x88);
    // The first position keeps the cursor in its slot, which forces one pump and so one run of the
    // callback; the second ends the wait.
    fake.positions = {0, 2 * 367};
    fake.on_pump = [] { write_at(0, I_SGDA, 0x40); };  // a debugger edit while waiting
    std::vector<uint8_t> first = frame();
    EXPECT_EQ(first[0], 0x80);
    EXPECT_EQ(sound_queue_length(), 1u);
    fake.on_pump = nullptr;
    // The write was stamped with time 0, so it is heard from the first sample of this frame.
    std::vector<uint8_t> second = frame();
    EXPECT_EQ(second[0], 0x90);
    EXPECT_EQ(sound_queue_length(), 0u);
}

TEST_F(SoundTest, SpeedChangeDuringTheWaitDropsTheOldFrame) {
    fake.positions = {0, 0};
    // The frame was mixed at 367 samples before the wait, while the new buffer has slots of 735.
    // Writing it would leave a wrong-sized piece in the new buffer, so it is dropped and the
    // buffer stays silent.
    fake.on_pump = [] {  // the speed menu: shut down, start again at 50 %
        fake.on_pump = nullptr;
        sound_shutdown();
        sound_init(50);
        fake.positions = {3 * 735};
    };
    testing::internal::CaptureStdout();
    frame();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(samples_per_frame, 735u);
    EXPECT_EQ(fake.count("sound_write"), 0);
    EXPECT_EQ(fake.sound_buffer, std::vector<uint8_t>(16 * 735, 0x80));
}

// The write is attempted once and not repeated. Mixing comes before it, so the registers are up to
// date although the buffer is untouched.
TEST_F(SoundTest, LockFailureDropsTheFrame) {
    fake.calls.clear();
    fake.sound_lock_ok = false;
    set(I_SGC, 0x88);
    set(I_SGDA, 0x40);
    frame();
    EXPECT_EQ(fake.count("sound_write"), 1);
    EXPECT_EQ(fake.sound_buffer[0], 0x80);
    EXPECT_EQ(sound_regs[I_SGDA], 0x40);
}

}  // namespace
