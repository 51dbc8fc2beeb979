// Portable half of the display: pixel formats, shade colours and the converters that
// turn the displayed VIDEO_RAM page into a caller's surface memory.
#pragma once
#include <cstdint>

extern uint8_t window_scale;  // 1-4
