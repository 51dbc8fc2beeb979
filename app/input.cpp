#include "app/input.h"

#include <cstring>

#include "core/input_log.h"
#include "core/machine.h"
#include "core/registers.h"

namespace {

// Which key_matrix bit a button closes, and which port latch bit goes low with it.
// The first ten buttons also pull P2 bit 7 low, the last two P3 bit 4.
struct ButtonWiring {
    Button button;
    const char* name;
    uint8_t entry, entry_bit;
    uint8_t port, port_bit;  // port_input_latch index and bit
};

constexpr ButtonWiring buttons[] = {
    {Button::UP, "up", 13, 0, 0, 0},       {Button::DOWN, "down", 13, 1, 0, 1},
    {Button::LEFT, "left", 13, 2, 0, 2},   {Button::RIGHT, "right", 13, 3, 0, 3},
    {Button::F2, "f2", 13, 4, 0, 4},       {Button::F1, "f1", 13, 5, 0, 5},
    {Button::F3, "f3", 13, 6, 0, 6},       {Button::A, "a", 13, 7, 0, 7},
    {Button::S, "s", 13, 8, 1, 0},         {Button::Z, "z", 13, 9, 1, 1},
    {Button::F4, "f4", 14, 0, 0, 0},       {Button::X, "x", 14, 1, 0, 1},
};

void set_bit(uint8_t& byte, unsigned bit, bool down) {
    if (down) byte = static_cast<uint8_t>(byte & ~(1u << bit));
    else byte = static_cast<uint8_t>(byte | (1u << bit));
}

// The touch-screen interrupt request of a stylus press or release; the input log keeps
// the ports it leaves.
void touch_request() {
    if (reg_file[P3C] & 0x80) reg_file[IR1] |= 0x04;
    input_ports_changed(true);
}

}  // namespace

bool console_button(Button button, bool down) {
    for (const ButtonWiring& b : buttons) {
        if (b.button != button) continue;
        if (down) key_matrix[b.entry] = static_cast<uint16_t>(key_matrix[b.entry] & ~(1u << b.entry_bit));
        else key_matrix[b.entry] = static_cast<uint16_t>(key_matrix[b.entry] | (1u << b.entry_bit));
        set_bit(port_input_latch[b.port], b.port_bit, down);
        // The select line's own latch bit: P2 bit 7 for entry 13, P3 bit 4 for entry 14.
        if (b.entry == 13) set_bit(port_input_latch[2], 7, down);
        else set_bit(port_input_latch[3], 4, down);
        input_ports_changed(false);
        return true;
    }
    return false;
}

Button button_by_name(const char* name) {
    for (const ButtonWiring& b : buttons)
        if (std::strcmp(b.name, name) == 0) return b.button;
    return Button::NONE;
}

void touch_point(int column, int row) {
    if (column < 0 || column > 12 || row < 0 || row > 9) return;
    key_matrix[column] = static_cast<uint16_t>(key_matrix[column] & ~(1u << row));
    if (row < 8) set_bit(port_input_latch[0], static_cast<unsigned>(row), true);
    else set_bit(port_input_latch[1], static_cast<unsigned>(row - 8), true);
    if (column < 6) set_bit(port_input_latch[1], static_cast<unsigned>(column + 2), true);
    else set_bit(port_input_latch[2], static_cast<unsigned>(column - 6), true);
    touch_request();
}

void stylus_down(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return;
    if (x > 2) x -= 2;
    // Points beyond the picture clamp to its edge.
    int column = (13 * x) / width;
    int row = ((100 * y) / height) / 10;
    if (column > 12) column = 12;
    if (row > 9) row = 9;
    if (column < 0) column = 0;
    if (row < 0) row = 0;
    touch_point(column, row);
}

void stylus_up() {
    for (int k = 0; k <= 12; ++k) key_matrix[k] = 0xFFFF;
    port_input_latch[0] = port_input_latch[1] = port_input_latch[2] = 0xFF;
    touch_request();
}
