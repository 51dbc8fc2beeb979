// Stub until the emulation loop is written.
#include "core/loop.h"
uint16_t line_cycles, next_event, line_count;
void emulation_loop() {}
void loop_housekeeping() {}
void frame_end() {}
