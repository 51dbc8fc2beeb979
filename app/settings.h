// Front-end settings that the configuration file keeps and that several units read.
#pragma once
#include <cstdint>

// The six windows in configuration order: Main, Disasm, Reg, Mem, Watch, Bp.
enum WindowIndex { WIN_MAIN, WIN_DISASM, WIN_REG, WIN_MEM, WIN_WATCH, WIN_BP, WINDOW_COUNT };
struct WindowPlace {
    bool open;
    uint16_t left, top, right, bottom;
};
extern WindowPlace window_places[WINDOW_COUNT];

// F12: 0 = off, 1 = single snapshot, 2 = movie.
extern uint8_t pcx_grab_mode;
