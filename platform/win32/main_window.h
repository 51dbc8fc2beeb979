// The Windows front end's shared state: the program instance, the main window and
// the message dispatch that every message loop of the program uses.
#pragma once
#include <windows.h>

extern HINSTANCE app_instance;
// The main window (dialog template 107); null before it is created and after it is destroyed.
extern HWND main_window;

// Creates the main window as a modeless dialog and shows it with the show-window code.
// Returns null when the dialog cannot be created.
HWND create_main_window(HINSTANCE instance, int show_code);
INT_PTR CALLBACK main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);


// The keyboard handler: console buttons on key-down and key-up, and on key-down F9/F10
// (the quit question), F11/F12 (movie and snapshots), L and P (the sound step constant).
// Every message of the main window and every key message of the disassembly window passes
// through it, with the window whose menu bar an Alt+letter opens: such a key-down is left
// to the menu. It acts on WM_KEYDOWN, WM_SYSKEYDOWN, WM_KEYUP and WM_SYSKEYUP, and on the
// messages of release_input_on_leaving.
void keyboard_handler(HWND window, UINT message, WPARAM key, LPARAM flags);
// Lets go of every console button that a key holds, and lifts the stylus the mouse holds,
// when the window's key-ups and button-up go elsewhere from now on: it loses the keyboard
// (WM_KILLFOCUS, WM_ACTIVATE inactive), its menu loop begins (WM_ENTERMENULOOP) or a mode
// is cancelled (WM_CANCELMODE).
void release_input_on_leaving(UINT message, WPARAM wparam);

// Brings the Misc menu's speed and sound items in line with the settings (the current
// choice greyed) and File > Stop Recording with the movie (the menu does so again whenever
// it opens); an unknown speed greys no speed item and shows the "Speed=%d%%" note.
void show_speed_and_sound_settings();

// Window places of the six windows (index: WindowIndex of app/settings.h).
// save: records the open flag and a non-empty rectangle of the window as it is now.
// restore: for a stored, open place, opens the window (debug windows) and moves it there;
// a place that lies off every monitor is moved onto the nearest one.
void save_window_place(int index);
void restore_window_place(int index);

// Hands a message to the modeless dialog it belongs to (keyboard navigation of the
// debug windows), or translates and dispatches it.
void dispatch_window_message(MSG* message);

// When set, host_message_box calls this in place of showing a box (tests record boxes
// this way instead of waiting for a click).
extern int (*message_box_hook)(const char* text, const char* caption, unsigned style);
