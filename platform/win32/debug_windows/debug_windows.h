// The debugger's windows: disassembly, registers, memory, watches and breakpoints, each
// a modeless dialog from its template, at most one of each, indexed like the window
// places (app/settings.h: WIN_DISASM, WIN_REG, WIN_MEM, WIN_WATCH, WIN_BP).
#pragma once
#include <windows.h>

#include <cstdint>

#include "app/settings.h"

// The open window of each index, null while it is closed (index WIN_MAIN stays null).
extern HWND debug_windows[WINDOW_COUNT];

// The Window menu's command: nothing when the window is open; otherwise creates it
// (with its own set-up), shows it, greys its menu item, restores its place and
// refreshes every debug window.
void open_debug_window(int index);
// A window going away (its close box, or the main window's shutdown destroying it):
// records its place, forgets the window and enables its item in the main window's
// Window menu again. The window procedures call it from WM_DESTROY.
void debug_window_closed(int index);
// refresh_debug_windows: the scroll positions, the disassembly rows and, with no
// breakpoint able to fire while they read, the register, watch and memory windows; then
// the breakpoint window.
void refresh_debug_windows();
// Shutdown: the Prefs and Conditional Breakpoint dialogs, if they are open.
void destroy_debug_dialogs();
// Shows a text in the disassembly window's edit box 1073; nothing when it is closed.
void show_in_disasm_edit_box(const char* text);
// Frees the block of the last Copy if the clipboard has not taken it; false when that
// fails.
bool release_clipboard_block();
// The block of the last Copy while the clipboard has not taken it (null otherwise).
extern HGLOBAL clipboard_block;

// Each window's unit: create (the window-specific set-up included; null on failure)
// and refresh while open.
HWND create_disasm_window();
void refresh_disasm_window();
// The disassembly window's modeless Prefs dialog, if it is open.
void destroy_prefs_dialog();
// Context menu 117 for a row at address: Add BP enabled and Remove BP greyed when no
// execution breakpoint is there, else the reverse.
void set_context_menu_states(HMENU popup, uint16_t address);
HWND create_register_window();
void refresh_register_window();
HWND create_memory_window();
void refresh_memory_window();
void set_memory_scroll_position();
HWND create_watch_window();
void refresh_watch_window();
// The windows that follow the program (program_windows.cpp), outside the window places:
// open (or bring forward), refresh while open, and close at shutdown.
extern HWND call_stack_window;
extern HWND profiler_window;
void open_call_stack_window();
void open_profiler_window();
// The same windows created hidden (open_* shows them).
HWND create_call_stack_window();
HWND create_profiler_window();
void refresh_call_stack_window();
void refresh_profiler_window();
void refresh_program_windows();
void destroy_program_windows();
HWND create_breakpoint_window();
void refresh_breakpoint_window();
void destroy_cond_bp_dialog();
