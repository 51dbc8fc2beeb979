// The host of the machine without a window: message boxes go to standard error and
// are answered at once, the sound device is a virtual clock that never waits, and
// every sample can be kept for a WAV file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Answer given to OK/Cancel and Yes/No boxes (OK boxes are always answered OK).
extern int headless_box_answer;
// When set, every frame's samples written to the sound device are appended here.
extern std::vector<uint8_t>* headless_sound_capture;
// Called at every frame end, before the frame's movie picture and sound.
extern void (*headless_on_frame)();
// Called when the machine stops in the debugger; the stop then ends the run.
extern void (*headless_on_stop)();
// Whether a debugger stop ends the run (true); the console keeps the run going at its stops.
extern bool headless_stop_ends_run;
// Caption of the last message box shown ("Debug MBOX" for a debug message).
extern std::string headless_last_caption;
// Message boxes are not printed while set.
extern bool headless_quiet_boxes;
