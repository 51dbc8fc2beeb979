/*
 * Shared helpers for windows built from dialog controls: they stretch a control to the client
 * area's margin, set an edit's text under a flag, rewrite a list box in place and find a list
 * view's selected row.
 */
#include "debugger/data_window_layout_win32.h"

#include <commctrl.h>

#include "ui/main_window_win32.h"

// SetDlgItemTextA sends EN_CHANGE before it returns, so a handler can tell by this flag that the
// user did not type.
bool program_is_typing;

void stretch_to_margin(HWND window, int id, bool stretch_width) {
    HWND control = GetDlgItem(window, id);
    if (!control) return;
    RECT client, rect;
    GetClientRect(window, &client);
    GetWindowRect(control, &rect);
    // Screen to client coordinates, as MoveWindow expects for a child.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    const int width = stretch_width ? client.right - WINDOW_MARGIN - rect.left : rect.right - rect.left;
    const int height = client.bottom - WINDOW_MARGIN - rect.top;
    MoveWindow(control, rect.left, rect.top, width > 0 ? width : 0, height > 0 ? height : 0, TRUE);
}

HINSTANCE resource_instance() { return app_instance ? app_instance : GetModuleHandleA(nullptr); }

void set_edit_text(HWND window, int id, const char* text) {
    // Restoring the old value, not false, keeps the flag set through nested calls.
    const bool was = program_is_typing;
    program_is_typing = true;
    SetDlgItemTextA(window, id, text);
    program_is_typing = was;
}

void refill_list_box(HWND list, unsigned count, void (*line)(unsigned i, char* out, std::size_t size), bool delete_next) {
    const LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
    const LRESULT top = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    char text[96];
    for (unsigned i = 0; i < count; ++i) {
        line(i, text, sizeof text);
        const LRESULT lines = SendMessageA(list, LB_GETCOUNT, 0, 0);
        // Row i is deleted and inserted again at i; past the end, -1 appends. Deleting loses the
        // selection, hence the restore below.
        if (static_cast<LRESULT>(i) < lines) SendMessageA(list, LB_DELETESTRING, i, 0);
        SendMessageA(list, LB_INSERTSTRING, static_cast<LRESULT>(i) < lines ? static_cast<WPARAM>(i) : static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(text));
    }
    // Drops a single row, the one just after the last written.
    if (delete_next) SendMessageA(list, LB_DELETESTRING, count, 0);
    SendMessageA(list, LB_SETCURSEL, selected, 0);
    SendMessageA(list, LB_SETTOPINDEX, top, 0);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

int selected_row(HWND list_view) {
    // Gives -1 when no row is selected.
    return static_cast<int>(SendMessageA(list_view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}
