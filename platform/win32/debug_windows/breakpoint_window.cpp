// The breakpoint window (template 119): the breakpoint table in list view 1058 with the
// columns "Addr" and "Conditions", and the context menu 116 (Remove; Modify shown
// disabled).
#include <windows.h>
#include <commctrl.h>

#include "debugger/breakpoints.h"
#include "platform/win32/debug_windows/context_menu.h"
#include "platform/win32/debug_windows/data_window_layout.h"
#include "platform/win32/debug_windows/debug_windows.h"
#include "platform/win32/resource.h"

namespace {

constexpr int TEXT_SIZE = 64;

void add_column(HWND list, int index, const char* title, int width) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = width;
    column.pszText = const_cast<char*>(title);
    SendMessageA(list, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
}

// Column 0 inserts a new row and any other column only sets text on an existing one, so a row's
// column 0 has to be written before its column 1.
void set_text(HWND list, int row, int column, char* text) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.iSubItem = column;
    item.pszText = text;
    if (column == 0) SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    else SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
}

// The list row doubles as the index into the breakpoint table, which holds because
// refresh_breakpoint_window adds the rows in table order. A negative row means that nothing is
// selected.
void remove_selected(HWND window) {
    const int row = selected_row(GetDlgItem(window, IDC_BP_LIST));
    if (row < 0) return;
    remove_breakpoint(static_cast<unsigned>(row));
    refresh_debug_windows();
}

INT_PTR CALLBACK breakpoint_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG: {
            HWND list = GetDlgItem(window, IDC_BP_LIST);
            add_column(list, 0, "Addr", 60);
            add_column(list, 1, "Conditions", 100);
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wparam) == ID_BP_REMOVE) {
                remove_selected(window);
                return TRUE;
            }
            return FALSE;
        case WM_NOTIFY:
            return reinterpret_cast<NMHDR*>(lparam)->idFrom == IDC_BP_LIST && draw_selection_always(window, lparam);
        case WM_CONTEXTMENU:
            // The menu opens only over a selected row, since Remove acts on the selection. The
            // casts to short keep the sign of screen coordinates, which are negative on a monitor
            // left of or above the main one: FFF6h becomes -10. A menu opened from the keyboard
            // arrives as -1, -1, which show_context_menu replaces with the cursor position.
            if (reinterpret_cast<HWND>(wparam) == GetDlgItem(window, IDC_BP_LIST) &&
                selected_row(GetDlgItem(window, IDC_BP_LIST)) >= 0)
                show_context_menu(window, IDR_BREAKPOINT_MENU, static_cast<short>(LOWORD(lparam)),
                                  static_cast<short>(HIWORD(lparam)));
            return TRUE;
        case WM_SIZE:
            stretch_to_margin(window, IDC_BP_LIST);
            return TRUE;
        case WM_CLOSE:
            // The dialog is modeless, so it is ended with DestroyWindow; EndDialog is for modal
            // ones.
            DestroyWindow(window);
            return TRUE;
        case WM_DESTROY:
            debug_window_closed(WIN_BP);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

HWND create_breakpoint_window() {
    return CreateDialogParamA(resource_instance(), MAKEINTRESOURCEA(IDD_BREAKPOINT_WINDOW), nullptr,
                              breakpoint_window_proc, 0);
}

// Rebuilds the whole list from the table and puts the selection back by row number, not by
// breakpoint. With row 1 selected and two entries left, row 1 is selected again; with row 2
// selected and two left, nothing is.
void refresh_breakpoint_window() {
    HWND window = debug_windows[WIN_BP];
    if (!window) return;
    HWND list = GetDlgItem(window, IDC_BP_LIST);
    const int selected = selected_row(list);
    // Painting is off while the rows are replaced, to avoid flicker. It has to be turned on again
    // below, and the list invalidated, or the new rows would not be shown.
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    char text[TEXT_SIZE];
    for (unsigned i = 0; i < breakpoint_count; ++i) {
        breakpoint_address_text(text, sizeof text, breakpoints[i]);
        // The list view copies the text, so one buffer can serve both columns and all rows.
        set_text(list, static_cast<int>(i), 0, text);
        breakpoint_conditions_text(text, sizeof text, breakpoints[i]);
        set_text(list, static_cast<int>(i), 1, text);
    }
    if (selected >= 0 && selected < breakpoint_count)
        ListView_SetItemState(list, selected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}
