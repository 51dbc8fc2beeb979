// The main window's rules, apart from Windows: the keys beyond the console buttons, what
// each menu command means, the grey-for-current state of the Misc items, the window
// places and the order of the shutdown. platform/win32/main_window.cpp turns window messages
// into calls of these and their results into Windows calls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/input.h"

// ---- Keys ----
// The PC keys the main window answers; a front end names each key of its keyboard by
// one of these (OTHER for the rest).
enum class PcKey : uint8_t { OTHER, UP, DOWN, LEFT, RIGHT, F1, F2, F3, F4, A, S, Z, X, F9, F10, F11, F12, L, P, BACKSPACE };

// The console button a PC key stands for: the arrows, F1-F4, A, S, Z and X.
Button button_of_key(PcKey key);
// One key message: console buttons on key-down and key-up; on key-down (auto-repeats
// included) F9/F10 ask "Quit Zentrix?", F11 stops a movie, F12 takes a snapshot or starts
// a movie, L and P lower and raise sound_step_constant; Backspace held rewinds the running
// program through its history (rewind_held) until it is released. True when the constant is to be
// shown in the disassembly window (step_constant_text gives the text).
bool handle_key(PcKey key, bool down);
std::string step_constant_text();
// Lets go of every console button that a key holds, of a held Backspace and of the stylus
// the mouse holds: called when the window loses the keyboard or its menu takes it, as the
// key-ups and the button's release then go elsewhere.
void release_held_input();

// ---- The mouse as the stylus ----
// A left-button press at client point (x, y) of the width x height picture: the stylus
// down there (stylus_down). True when the mouse now holds it: the window then keeps the
// mouse until the button comes up, so that the release comes back to it.
bool mouse_stylus_press(int x, int y, int width, int height);
// The mouse at (x, y) with the button down: a point off the picture lifts the stylus, as
// a stylus slid off the touch panel; inside it the contact stays where it was pressed.
// True when this lifted it (the window lets the mouse go).
bool mouse_stylus_move(int x, int y, int width, int height);
// The button released, or the mouse taken away: the stylus the mouse holds is lifted
// (stylus_up); nothing when it holds none.
void mouse_stylus_release();

// ---- Menu commands ----
enum class Command {
    NONE,        // an id the main window ignores (Open ROM, Open All Windows, any other)
    SAVE_PCX,    // value: scale 1-4
    LOAD_STATE,
    SAVE_STATE,
    EXIT,
    OPEN_WINDOW, // value: window index 1-5
    SIZE,        // value: scale 1-4
    SPEED,       // value: percent
    SOUND,       // value: 1 on, 0 off
    LINK,        // value: port 0-4
    OPEN_PROGRAM_WINDOW,  // value: PROGRAM_WINDOW_CALL_STACK or PROGRAM_WINDOW_PROFILER
    RECORD_MOVIE,
    STOP_RECORDING,
    PLAY_MOVIE,
    HISTORY,     // value: 1 on, 0 off
};
// The windows that follow the program, which zentrix.ini does not keep.
enum ProgramWindow { PROGRAM_WINDOW_CALL_STACK, PROGRAM_WINDOW_PROFILER };
struct MenuCommand {
    Command command;
    int value;
};
MenuCommand decode_command(int id);

// Speed and sound: the setting, then the sound output set up again / the buffer silenced.
void change_speed(uint16_t percent);
void change_sound(bool on);
// Link: link_port = port; the open port (if any) closed, then COM port opened.
void change_link(int port);
// Load State / Save State with their "Error" boxes; the debug windows are refreshed
// after every load. save_state_command may change the name (its extension becomes .zxs).
void load_state_command(const char* name);
void save_state_command(char* name, std::size_t capacity);
// Movies: Record Movie starts one from a snapshot of the running machine (a recording
// already running is written first), Stop Recording writes it (or drops one that has not
// started yet), Play Movie replays one.
// Failures show a box with caption "Error" naming the file and the reason; the machine
// is then as it was.
void record_movie_command(const char* name);
void stop_recording_command();
void play_movie_command(const char* name);
// History On/Off: the setting, then the history started or stopped.
void change_history(bool on);
// Save PCX: the displayed page at this scale (the geometry was checked before the dialog).
bool save_pcx_command(const char* name, int scale);

// The seven Misc items and whether each is greyed: the current speed, the current sound
// setting and the current history setting are greyed, the others enabled; an unknown
// speed greys no speed item.
struct MenuItemState {
    int id;
    bool grayed;
};
constexpr int MISC_ITEM_COUNT = 7;
void misc_menu_states(MenuItemState states[MISC_ITEM_COUNT]);
bool speed_is_a_menu_speed(uint16_t percent);
// File > Stop Recording: greyed while no movie is being recorded or about to start.
MenuItemState stop_recording_state();
// At start-up: the "Speed=%d%%" note (caption "Note:") for a speed no item stands for.
void show_speed_note();

// ---- Window places ----
// A window rectangle in screen coordinates.
struct PlaceRect {
    int32_t left, top, right, bottom;
};
// save_window_place's rule: an existing window is marked open and, when it has an area,
// its rectangle kept (as unsigned 16-bit numbers); a missing one is marked closed.
void record_window_place(int index, bool exists, const PlaceRect& rect);
// restore_window_place's rule: true (with the stored rectangle) when the place is marked
// open and its rectangle is not empty in either direction.
bool place_to_restore(int index, PlaceRect* rect);
// The Window menu command that opens window index (1-5); 0 for the main window.
int opening_command(int index);
// The rectangle moved (keeping its size where it fits) so that it lies inside area: how a
// window restored off every screen is brought back into reach.
PlaceRect move_into_area(const PlaceRect& rect, const PlaceRect& area);
bool rects_meet(const PlaceRect& a, const PlaceRect& b);

// ---- Shutdown ----
// The Windows steps of the shutdown that the portable sequence orders.
struct ShutdownSteps {
    void (*destroy_dialogs)();              // Prefs and Conditional Breakpoint dialogs
    bool (*destroy_debug_window)(int index); // false when that window is not open
    void (*save_place)(int index);           // save_window_place
};
// The debug windows in the order the shutdown closes them.
extern const int shutdown_window_order[5];
// The dialogs, the five debug windows (destroyed, or marked closed), the main window's
// place, the configuration file, then run_permission, halt_state = 0 and quit_requested.
void shutdown_sequence(const ShutdownSteps& steps);
