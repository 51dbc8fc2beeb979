// Layout and list helpers shared by the debug windows.
#pragma once
#include <windows.h>

#include <cstddef>

// Margin kept between a window's controls and the right and bottom edges of its client area.
constexpr int WINDOW_MARGIN = 12;

// Stretches control id so that it ends WINDOW_MARGIN pixels from the right (when
// stretch_width) and from the bottom of the client area; its top-left corner stays.
void stretch_to_margin(HWND window, int id, bool stretch_width = true);
// The resource instance of the program (the test program's own when app_instance is not set).
HINSTANCE resource_instance();
// Sets an edit box's text without treating the change as typing (the windows ignore
// EN_CHANGE while program_is_typing is set).
extern bool program_is_typing;
void set_edit_text(HWND window, int id, const char* text);
// Replaces lines 0 .. count - 1 of a list box with the texts that line(i, out, size)
// writes, keeping its selected line and scroll place; delete_next also deletes the line
// that follows them.
void refill_list_box(HWND list, unsigned count, void (*line)(unsigned i, char* out, std::size_t size), bool delete_next);
// A list view's selected row, or -1.
int selected_row(HWND list_view);
// For a debug window's WM_NOTIFY from one of its list views: answers NM_CUSTOMDRAW so
// that the selected row is drawn in the highlight colours whether or not the list has
// the focus, and returns true; returns false for any other note.
bool draw_selection_always(HWND window, LPARAM lparam);
