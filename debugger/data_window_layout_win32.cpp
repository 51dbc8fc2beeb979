#include "debugger/data_window_layout_win32.h"

#include <commctrl.h>

#include "ui/main_window_win32.h"

bool program_is_typing;

void stretch_to_margin(HWND window, int id, bool stretch_width) {
    HWND control = GetDlgItem(window, id);
    if (!control) return;
    RECT client, rect;
    GetClientRect(window, &client);
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    const int width = stretch_width ? client.right - WINDOW_MARGIN - rect.left : rect.right - rect.left;
    const int height = client.bottom - WINDOW_MARGIN - rect.top;
    MoveWindow(control, rect.left, rect.top, width > 0 ? width : 0, height > 0 ? height : 0, TRUE);
}

HINSTANCE resource_instance() { return app_instance ? app_instance : GetModuleHandleA(nullptr); }

void set_edit_text(HWND window, int id, const char* text) {
    const bool was = program_is_typing;
    program_is_typing = true;
    SetDlgItemTextA(window, id, text);
    program_is_typing = was;
}

void replace_list_box_line(HWND list, int i, const char* text) {
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    if (i < count) SendMessageA(list, LB_DELETESTRING, i, 0);
    SendMessageA(list, LB_INSERTSTRING, i < count ? i : -1, reinterpret_cast<LPARAM>(text));
}

int selected_row(HWND list_view) {
    return static_cast<int>(SendMessageA(list_view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}
