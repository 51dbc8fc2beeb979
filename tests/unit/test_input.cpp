/*
 * Presses buttons and touches the screen through the input functions, then reads back the key
 * matrix, the port input latches and the interrupt request register. Lines are active low: an idle
 * matrix entry is 0xFFFF, an idle latch 0xFF, and a press clears bits. Buttons use entries 13 and
 * 14, the stylus columns 0 to 12, and both pull down bits in the same port latches.
 */
#include <gtest/gtest.h>

#include "app/input.h"
#include "core/registers.h"
#include "machine_fixture.h"

namespace {

class InputTest : public MachineTest {};

struct KeyCase {
    const char* name;
    int entry;
    int entry_bit;
    int port;
    int port_bit;
    int select_port;  // P2 (bit 7) for entry 13, P3 (bit 4) for entry 14
    int select_bit;
};

// For example "s" clears bit 8 of entry 13 (0xFEFF), bit 0 of P1 (0xFE) and the select bit 7 of P2
// (0x7F).
const KeyCase key_cases[] = {
    {"up", 13, 0, 0, 0, 2, 7},   {"down", 13, 1, 0, 1, 2, 7}, {"left", 13, 2, 0, 2, 2, 7},
    {"right", 13, 3, 0, 3, 2, 7}, {"f2", 13, 4, 0, 4, 2, 7},  {"f1", 13, 5, 0, 5, 2, 7},
    {"f3", 13, 6, 0, 6, 2, 7},   {"a", 13, 7, 0, 7, 2, 7},    {"s", 13, 8, 1, 0, 2, 7},
    {"z", 13, 9, 1, 1, 2, 7},    {"f4", 14, 0, 0, 0, 3, 4},   {"x", 14, 1, 0, 1, 3, 4},
};

TEST_F(InputTest, EachButtonClearsItsBitsWhileDownAndSetsThemOnRelease) {
    for (const KeyCase& c : key_cases) {
        SCOPED_TRACE(c.name);
        const Button b = button_by_name(c.name);
        ASSERT_NE(b, Button::NONE);
        ASSERT_TRUE(console_button(b, true));
        // All 15 entries are compared, so a press that also disturbs another entry fails.
        for (int k = 0; k < 15; ++k)
            EXPECT_EQ(key_matrix[k], k == c.entry ? (0xFFFF & ~(1 << c.entry_bit)) : 0xFFFF) << k;
        for (int p = 0; p < 4; ++p) {
            int expected = 0xFF;
            if (p == c.port) expected &= ~(1 << c.port_bit);
            if (p == c.select_port) expected &= ~(1 << c.select_bit);
            EXPECT_EQ(port_input_latch[p], expected) << p;
        }
        ASSERT_TRUE(console_button(b, false));
        for (int k = 0; k < 15; ++k) EXPECT_EQ(key_matrix[k], 0xFFFF);
        for (int p = 0; p < 4; ++p) EXPECT_EQ(port_input_latch[p], 0xFF);
    }
}

// Both buttons share select bit 7 of P2. Releasing UP raises it, while A's own matrix bit and P0
// bit 7 stay low.
TEST_F(InputTest, ReleasingOneButtonSetsTheSelectBitAlthoughAnotherIsHeld) {
    console_button(Button::UP, true);
    console_button(Button::A, true);
    console_button(Button::UP, false);
    EXPECT_EQ(key_matrix[13] & 0x01, 0x01);
    EXPECT_EQ(key_matrix[13] & 0x80, 0x00);
    EXPECT_EQ(port_input_latch[2] & 0x80, 0x80);
    EXPECT_EQ(port_input_latch[0] & 0x80, 0x00);
}

TEST_F(InputTest, OtherKeysAreNoButtons) {
    EXPECT_FALSE(console_button(Button::NONE, true));
    EXPECT_EQ(button_by_name("q"), Button::NONE);
    for (int k = 0; k < 15; ++k) EXPECT_EQ(key_matrix[k], 0xFFFF);
}

TEST_F(InputTest, StylusMapsClientPointsOntoTheGrid) {
    // The expected cells fit 13 columns by 10 rows, rounded down: x 100 of 200 gives 6.5, so
    // column 6, and y 80 of 160 gives row 5.
    struct {
        int x, y, column, row;
    } cases[] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {199, 159, 12, 9}, {100, 80, 6, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        stylus_down(c.x, c.y, 200, 160);
        EXPECT_EQ(key_matrix[c.column], 0xFFFF & ~(1 << c.row));
        stylus_up();
    }
}

TEST_F(InputTest, TouchClearsRowAndColumnLatchBits) {
    touch_point(7, 9);  // row 9 -> P1 bit 1, column 7 -> P2 bit 1
    EXPECT_EQ(key_matrix[7], 0xFFFF & ~(1 << 9));
    EXPECT_EQ(port_input_latch[0], 0xFF);
    EXPECT_EQ(port_input_latch[1], 0xFF & ~0x02);
    EXPECT_EQ(port_input_latch[2], 0xFF & ~0x02);
    // Whole latch bytes are compared below, so the first touch must be lifted before the second.
    stylus_up();
    touch_point(3, 2);  // row 2 -> P0 bit 2, column 3 -> P1 bit 5
    EXPECT_EQ(port_input_latch[0], 0xFF & ~0x04);
    EXPECT_EQ(port_input_latch[1], 0xFF & ~0x20);
}

TEST_F(InputTest, StylusRequestsTheTouchInterruptOnlyWithP3CBit7) {
    stylus_down(10, 10, 200, 160);
    stylus_up();
    EXPECT_EQ(reg_file[IR1] & 0x04, 0);
    reg_file[P3C] = 0x80;
    stylus_down(10, 10, 200, 160);
    EXPECT_EQ(reg_file[IR1] & 0x04, 0x04);
    // Cleared by hand so that the next check sees the request made by the release, not the one
    // left by the press.
    reg_file[IR1] = 0;
    port_input_latch[3] = 0x5A;
    stylus_up();
    EXPECT_EQ(reg_file[IR1] & 0x04, 0x04);
    EXPECT_EQ(port_input_latch[3], 0x5A);  // the release leaves P3 alone
    for (int k = 0; k <= 12; ++k) EXPECT_EQ(key_matrix[k], 0xFFFF);
}

// Width and height are zero in turn, as either alone leaves no cell to pick.
TEST_F(InputTest, AnEmptyPictureIgnoresClicks) {
    stylus_down(5, 5, 0, 160);
    stylus_down(5, 5, 200, 0);
    for (int k = 0; k < 15; ++k) EXPECT_EQ(key_matrix[k], 0xFFFF);
}

}  // namespace
