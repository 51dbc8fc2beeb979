#include "platform/win32/debug_windows/data_window_layout.h"

#include <commctrl.h>

#include "platform/win32/main_window.h"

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

void refill_list_box(HWND list, unsigned count, void (*line)(unsigned i, char* out, std::size_t size), bool delete_next) {
    const LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
    const LRESULT top = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    char text[96];
    for (unsigned i = 0; i < count; ++i) {
        line(i, text, sizeof text);
        const LRESULT lines = SendMessageA(list, LB_GETCOUNT, 0, 0);
        if (static_cast<LRESULT>(i) < lines) SendMessageA(list, LB_DELETESTRING, i, 0);
        SendMessageA(list, LB_INSERTSTRING, static_cast<LRESULT>(i) < lines ? static_cast<WPARAM>(i) : static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(text));
    }
    if (delete_next) SendMessageA(list, LB_DELETESTRING, count, 0);
    SendMessageA(list, LB_SETCURSEL, selected, 0);
    SendMessageA(list, LB_SETTOPINDEX, top, 0);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

int selected_row(HWND list_view) {
    return static_cast<int>(SendMessageA(list_view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

namespace {

// A list view draws the selection of a list without the focus, even with
// LVS_SHOWSELALWAYS, in the button face colour, which beside the white rows of today's
// colour schemes (and of wine's) is hardly to be seen. The debug windows hand the
// keyboard back to the console and select rows themselves (the breakpoint kept over a
// refresh, the byte being modified), so their lists draw the selected row as a focused
// list does: the highlight colours, given for the row (each cell of it with full-row
// selection, else the first) and the selected state taken out of the drawing, which
// would put the list view's own colours back. Lists with no selected row, and the rows
// that are not selected, are left to the list view: the debug windows are redrawn at
// every stop.
LRESULT custom_draw(NMLVCUSTOMDRAW* draw) {
    HWND list = draw->nmcd.hdr.hwndFrom;
    switch (draw->nmcd.dwDrawStage) {
        case CDDS_PREPAINT: return selected_row(list) >= 0 ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
        case CDDS_ITEMPREPAINT:
            if (!(SendMessageA(list, LVM_GETITEMSTATE, draw->nmcd.dwItemSpec, LVIS_SELECTED) & LVIS_SELECTED))
                return CDRF_DODEFAULT;
            draw->nmcd.uItemState &= ~CDIS_SELECTED;
            draw->clrText = GetSysColor(COLOR_HIGHLIGHTTEXT);
            draw->clrTextBk = GetSysColor(COLOR_HIGHLIGHT);
            return CDRF_NOTIFYSUBITEMDRAW;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
            // Only the selected row's cells come here. Each starts from the colours of the
            // cell before it.
            draw->nmcd.uItemState &= ~CDIS_SELECTED;
            const bool whole_row = SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT;
            if (draw->iSubItem == 0 || whole_row) {
                draw->clrText = GetSysColor(COLOR_HIGHLIGHTTEXT);
                draw->clrTextBk = GetSysColor(COLOR_HIGHLIGHT);
            } else {
                draw->clrText = static_cast<COLORREF>(SendMessageA(list, LVM_GETTEXTCOLOR, 0, 0));
                draw->clrTextBk = static_cast<COLORREF>(SendMessageA(list, LVM_GETTEXTBKCOLOR, 0, 0));
            }
            return CDRF_DODEFAULT;
        }
        default: return CDRF_DODEFAULT;
    }
}

}  // namespace

bool draw_selection_always(HWND window, LPARAM lparam) {
    NMHDR* note = reinterpret_cast<NMHDR*>(lparam);
    if (note->code != NM_CUSTOMDRAW) return false;
    SetWindowLongPtrA(window, DWLP_MSGRESULT, custom_draw(reinterpret_cast<NMLVCUSTOMDRAW*>(lparam)));
    return true;
}
