// The console's buttons and touch screen, driven by the PC keyboard and mouse.
// Key-downs clear bits of key_matrix and port_input_latch; the matching key-ups set
// them again. The Windows main window and the headless runner share this logic.
#pragma once
#include <cstdint>

// Windows virtual-key codes of the keys that map onto console buttons.
enum : int {
    VKEY_LEFT = 0x25, VKEY_UP = 0x26, VKEY_RIGHT = 0x27, VKEY_DOWN = 0x28,
    VKEY_F1 = 0x70, VKEY_F2 = 0x71, VKEY_F3 = 0x72, VKEY_F4 = 0x73,
    VKEY_A = 'A', VKEY_S = 'S', VKEY_X = 'X', VKEY_Z = 'Z',
};

// A console button press or release for virtual key vk; false when vk is no button.
bool console_key(int vk, bool down);
// Looks a button up by its PC key name ("up", "f1", "a", ...); 0 when unknown.
int console_key_by_name(const char* name);

// The stylus at client point (x, y) of a width x height picture.
void stylus_down(int x, int y, int width, int height);
// Touches grid point (column 0-12, row 0-9) directly.
void touch_point(int column, int row);
void stylus_up();
