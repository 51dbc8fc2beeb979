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

// Resizes the window so that its client area is lcd_width x lcd_height times scale
// pixels, keeping its top-left corner.
void size_window(HWND window, int scale);

// Hands a message to the modeless dialog it belongs to (keyboard navigation of the
// debug windows), or translates and dispatches it.
void dispatch_window_message(MSG* message);

// When set, host_message_box calls this in place of showing a box (tests record boxes
// this way instead of waiting for a click).
extern int (*message_box_hook)(const char* text, const char* caption, unsigned style);
