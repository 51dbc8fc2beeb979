// The console's buttons and touch screen. A press clears bits of key_matrix and
// port_input_latch; the matching release sets them again. Every front end drives them
// (the keyboard and mouse of a window, the headless runner's --press and --touch).
#pragma once
#include <cstdint>

// The console's twelve buttons.
enum class Button : uint8_t { UP, DOWN, LEFT, RIGHT, F1, F2, F3, F4, A, S, Z, X, NONE };

// A press or release of button b; false for Button::NONE.
bool console_button(Button b, bool down);
// Looks a button up by its name ("up", "f1", "a", ...); Button::NONE when unknown.
Button button_by_name(const char* name);

// The stylus at client point (x, y) of a width x height picture.
void stylus_down(int x, int y, int width, int height);
// Touches grid point (column 0-12, row 0-9) directly.
void touch_point(int column, int row);
void stylus_up();
