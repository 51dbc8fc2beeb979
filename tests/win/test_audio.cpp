// The DirectSound device behind the host seam: one looping 8-bit mono buffer that the
// sound generator fills slot by slot and whose play cursor paces the machine. Under
// wine it needs an ALSA device (scripts/test.sh gives one that writes to a file).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/host.h"
#include "core/machine.h"
#include "sound/sound.h"
#include "platform/win32/main_window.h"

namespace {

struct Box {
    std::string text, caption;
    unsigned style;
};
std::vector<Box> boxes;

int record_box(const char* text, const char* caption, unsigned style) {
    boxes.push_back({text, caption, style});
    return ANSWER_OK;
}

constexpr uint32_t SLOT = 367;         // one frame of samples at 100 % speed
constexpr uint32_t BUFFER = 16 * SLOT;  // sixteen frame slots

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        boxes.clear();
        message_box_hook = record_box;
    }
    void TearDown() override {
        host_sound_close();
        message_box_hook = nullptr;
    }
    // Opens the device; false (the test then skips) when this machine has none.
    static bool open_device(uint32_t bytes) {
        if (host_sound_open(bytes)) return true;
        EXPECT_EQ(boxes.size(), 1u);
        return false;
    }
};

TEST_F(AudioTest, OpensAPlayingBufferWithoutComplaint) {
    if (!open_device(BUFFER)) GTEST_SKIP() << "no sound device";
    EXPECT_TRUE(boxes.empty());
    uint32_t position = BUFFER;
    ASSERT_TRUE(host_sound_play_position(&position));
    EXPECT_LT(position, BUFFER);
}

TEST_F(AudioTest, WritesAndFillsRangesInsideTheBufferOnly) {
    if (!open_device(BUFFER)) GTEST_SKIP() << "no sound device";
    std::vector<uint8_t> frame(SLOT, 0x90);
    EXPECT_TRUE(host_sound_write(SLOT, frame.data(), SLOT));
    EXPECT_TRUE(host_sound_write(15 * SLOT, frame.data(), SLOT));  // the last slot
    EXPECT_TRUE(host_sound_fill(0, BUFFER, 0x80));
    EXPECT_FALSE(host_sound_write(15 * SLOT + 1, frame.data(), SLOT));  // one byte past the end
    EXPECT_FALSE(host_sound_fill(BUFFER, 1, 0x80));
    EXPECT_FALSE(host_sound_fill(0, BUFFER + 1, 0x80));
}

TEST_F(AudioTest, ClosedDeviceRefusesEveryCall) {
    if (!open_device(BUFFER)) GTEST_SKIP() << "no sound device";
    host_sound_close();
    uint32_t position;
    uint8_t byte = 0x80;
    EXPECT_FALSE(host_sound_play_position(&position));
    EXPECT_FALSE(host_sound_write(0, &byte, 1));
    EXPECT_FALSE(host_sound_fill(0, 1, 0x80));
    host_sound_close();  // twice is harmless
}

// A speed change closes the device and opens it again with a bigger buffer.
TEST_F(AudioTest, ReopensWithTheBufferOfAnotherSpeed) {
    if (!open_device(BUFFER)) GTEST_SKIP() << "no sound device";
    ASSERT_TRUE(host_sound_open(16 * 1470));
    std::vector<uint8_t> frame(1470, 0x70);
    EXPECT_TRUE(host_sound_write(15 * 1470, frame.data(), 1470));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AudioTest, PlayCursorMoves) {
    if (!open_device(BUFFER)) GTEST_SKIP() << "no sound device";
    uint32_t first = 0, now = 0;
    ASSERT_TRUE(host_sound_play_position(&first));
    // Polls for at most two seconds: the file device runs as fast as it is polled.
    for (int i = 0; i < 200; ++i) {
        Sleep(10);
        ASSERT_TRUE(host_sound_play_position(&now));
        if (now != first) break;
    }
    EXPECT_NE(now, first);
}

// The speed change of the running program: the device is closed and opened again with
// the buffer of the new speed, and the frames go on being paced and written.
TEST_F(AudioTest, SpeedChangeReopensTheDeviceAndPacingGoesOn) {
    if (!open_device(BUFFER)) GTEST_SKIP() << "no sound device";
    host_sound_close();
    quit_requested = false;
    ASSERT_TRUE(sound_init(100));
    for (int i = 0; i < 3; ++i) sound_frame();
    EXPECT_EQ(samples_per_frame, 367u);
    sound_shutdown();
    EXPECT_FALSE(sound_device_open());
    ASSERT_TRUE(sound_init(25));
    EXPECT_EQ(samples_per_frame, 1470u);
    uint32_t position = 0;
    ASSERT_TRUE(host_sound_play_position(&position));
    EXPECT_LT(position, 16u * 1470u);
    // A frame waits for the cursor to leave its slot, then goes into the slot it left.
    const uint32_t slot_before = play_slot;
    sound_frame();
    EXPECT_NE(play_slot, slot_before);
    EXPECT_EQ(write_slot, slot_before);
    EXPECT_TRUE(host_sound_write(15 * 1470, sound_mix, 1470));  // the last slot of the bigger buffer
    EXPECT_FALSE(quit_requested);
    EXPECT_TRUE(boxes.empty());
    sound_shutdown();
}

// Without a device (scripts/test.sh runs these once with an ALSA device that cannot be
// opened) the open fails with the "Grr.." box, and Cancel keeps it away for the run.
TEST_F(AudioTest, WithoutADeviceTheCreateBoxShowsUntilCancelled) {
    if (host_sound_open(BUFFER)) GTEST_SKIP() << "this machine has a sound device";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Can't Create Sound.");
    EXPECT_EQ(boxes[0].caption, "Grr..");
    EXPECT_EQ(boxes[0].style, unsigned(BOX_OKCANCEL | BOX_EXCLAMATION | BOX_SYSTEM_MODAL));
    uint32_t position;
    EXPECT_FALSE(host_sound_play_position(&position));

    EXPECT_FALSE(host_sound_open(BUFFER));  // answered OK: shown again
    EXPECT_EQ(boxes.size(), 2u);

    message_box_hook = [](const char* text, const char* caption, unsigned style) {
        record_box(text, caption, style);
        return static_cast<int>(ANSWER_CANCEL);
    };
    EXPECT_FALSE(host_sound_open(BUFFER));
    EXPECT_EQ(boxes.size(), 3u);
    EXPECT_FALSE(host_sound_open(BUFFER));  // cancelled: not shown again
    EXPECT_EQ(boxes.size(), 3u);
}

}  // namespace
