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
extern uint64_t frame_count;  // frames ended since the session began

class StateArchive;
void loop_state(StateArchive& a);

// Runs until quit_requested is set.
void emulation_loop();

// Set while the history runs the machine to reach a step: no message is pumped, no
// picture shown or written, no sound handed to the device, nothing recorded.
extern bool machine_silent;
// Work that must find the machine at a position (between two steps, not inside a
// housekeeping point's message pump): run at once when the machine is at one, otherwise
// at the next position the loop reaches. A menu command handled in the pump starts a
// history or a movie this way.
void at_position(void (*work)());
// Set whenever a position has work waiting (a frame end the history or a movie wants, a
// change to settle, work from at_position, the rewind key): the loop tests this one flag
// after every housekeeping point and calls attend_position.
extern bool position_attention;
void attend_position();

// The history and movies want the position after every frame end (frame_position()).
extern bool frame_positions_wanted;
void frame_position();  // core/history.cpp

// Watches a run of run_to_step position by position.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    // The machine stands at position `last`; first..last-1 were idle steps of a halted
    // CPU just before it (the same machine but for the cycle count). False ends the run.
    virtual bool at(uint64_t first, uint64_t last) = 0;
};
// Runs the machine from its position to position `target` (cpu_steps), as the emulation
// loop would, replaying the input log while it replays. Without an observer it runs
// instructions back to back (the plain run) up to the step; with one it goes step by step.
// Returns the step it stopped at.
uint64_t run_to_step(uint64_t target, RunObserver* observer = nullptr);
// One housekeeping point (the loop calls it whenever cycle_counter >= next_event).
void loop_housekeeping();
// The frame-end calls in their order: picture, movie frame, sound frame, queue clear,
// then the debugger's frame hook.
void frame_end();
