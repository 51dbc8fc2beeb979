// The history of the running machine: snapshots at intervals (checkpoints, each stored as
// the difference from a key snapshot, compressed), the inputs of the run (core/input_log.h)
// and a mark wherever the machine was changed from outside, under a memory budget. Any
// step inside it can be reached exactly: the checkpoint before it, then the steps replayed.
//
// Going back puts the machine in the past: running forward again replays the recorded
// inputs until the end of the history, where the machine goes live. A change made there
// (a live input, a debugger edit, a load, a reset, a state load) cuts the future away.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/loop.h"

// History= in zentrix.ini, --history in zentrix-headless: the budget in megabytes.
extern uint32_t history_megabytes;
constexpr uint32_t HISTORY_DEFAULT_MEGABYTES = 64;
constexpr uint32_t HISTORY_MAX_MEGABYTES = 4096;
// Misc > History On/Off (HistoryOn= in zentrix.ini).
extern bool history_switch;
// A history is being kept.
extern bool history_active;

// Frames between two checkpoints, checkpoints between two key snapshots.
constexpr uint32_t HISTORY_CHECKPOINT_FRAMES = 16;
constexpr uint32_t HISTORY_KEY_CHECKPOINTS = 32;

// Begins a new history at the machine's position (an empty one, the inputs log cleared).
void history_start();
// Ends it and frees its memory.
void history_stop();
// Starts or stops it as history_switch and history_megabytes say.
void history_follow_settings();

struct HistoryInfo {
    bool active;
    uint64_t first, last;  // the steps the history spans
    uint64_t frames;       // frames between them
    std::size_t bytes;     // memory it holds
    std::size_t checkpoints;
};
HistoryInfo history_info();
// The machine stands before the end of its history (running on replays).
bool history_in_past();

// Settles a change noted since the machine last moved (cpu_step after a stop, the loop).
extern bool history_change_pending;
// The machine was changed from outside at its position (a debugger edit, a load, a
// reset, a state load). Cheap: the history settles it before the machine moves on.
// (The flags live in core/history_flags.cpp.)
inline void history_machine_changed() {
    if (history_active) history_change_pending = position_attention = true;
}
void history_settle();

// Puts the machine exactly at step `steps` (inside first..last). False outside.
bool history_seek(uint64_t steps);
// The checkpoints inside the history, newest last: their steps.
std::size_t history_checkpoint_count();
uint64_t history_checkpoint_steps(std::size_t i);
// Puts the machine at checkpoint i.
bool history_restore_checkpoint(std::size_t i);
// Runs the machine silently from its position to `target` (watched by observer), with
// the input log replaying as it did; the debugger's stops and traces are the caller's.
uint64_t history_run(uint64_t target, RunObserver* observer);

// Set by the front end while its rewind key is held: at the next position the loop
// rewinds the running machine a frame at a time, shown and paced as frames are (the
// sound silent), until it is cleared; the machine then plays on from there, the future
// cut away as a new recording would.
extern bool rewind_held;
void hold_rewind(bool held);
void rewind_while_held();
// Back to the end of the frame before the machine's position; false at the start.
bool history_back_one_frame();
// Cuts the future away at the machine's position (the replay ends there).
void history_cut();

// The history's frame-end work: a checkpoint when one is due; movies' frame hashes.
void history_frame_position();
