// The emulation loop: instructions to display lines (318 cycles) and frames (262 lines).
#pragma once
#include <cstdint>

constexpr uint16_t LINE_CYCLES = 318;
constexpr uint16_t FRAME_LINES = 262;

extern uint16_t line_cycles;
extern uint16_t next_event;
extern uint16_t line_count;
// Frames ended since the program started.
extern uint64_t frames_run;

// The machine's clock in cycles: the frames ended, the lines of this frame and `counter`,
// the cycle counter of the current line (cycle_counter, or the plain run's copy of it).
inline uint64_t machine_time(uint16_t counter) {
    return (frames_run * FRAME_LINES + line_count) * line_cycles + counter;
}

// Runs until quit_requested is set.
void emulation_loop();
// One housekeeping point (the loop calls it whenever cycle_counter >= next_event).
void loop_housekeeping();
// The frame-end calls in their order: picture, movie frame, sound frame, queue clear,
// then the debugger's frame hook.
void frame_end();
