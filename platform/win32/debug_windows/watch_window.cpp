// The watch window (template 111): one line per watch in list box 1038, and the context
// menu 113 (Remove; Modify shown disabled).
#include <windows.h>

#include "debugger/breakpoints.h"
#include "platform/win32/debug_windows/context_menu.h"
#include "platform/win32/debug_windows/data_window_layout.h"
#include "platform/win32/debug_windows/debug_windows.h"
#include "platform/win32/resource.h"

namespace {

// The dialog keeps no copy of the watches: a line's position in the list box is the index into
// watches, so the selected line goes straight to remove_watch as a number. refresh_watch_window
// builds the text again from watches and watch_count, reaching the dialog through
// debug_windows[WIN_WATCH]. Closing runs from WM_CLOSE through DestroyWindow to WM_DESTROY, which
// reports the window as closed.
constexpr int FIRST_LINES = 8;

// Gives -1 without a selection, so callers must test for >= 0 before they use the result as an
// unsigned index.
int selected_line(HWND window) {
    const LRESULT i = SendDlgItemMessageA(window, IDC_WATCH_LIST, LB_GETCURSEL, 0, 0);
    return i == LB_ERR ? -1 : static_cast<int>(i);
}

INT_PTR CALLBACK watch_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            for (int i = 0; i < FIRST_LINES; ++i)
                SendDlgItemMessageA(window, IDC_WATCH_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(""));
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wparam) == ID_WATCH_REMOVE) {
                const int i = selected_line(window);
                if (i >= 0) {
                    remove_watch(static_cast<unsigned>(i));
                    refresh_debug_windows();
                }
                return TRUE;
            }
            return FALSE;
        case WM_CONTEXTMENU:
            // wparam is the window that was clicked, so only clicks on the list open the menu. The
            // coordinates are signed: on a monitor left of the primary one, FFF6h has to become
            // -10, not 65526.
            if (reinterpret_cast<HWND>(wparam) == GetDlgItem(window, IDC_WATCH_LIST) && selected_line(window) >= 0)
                show_context_menu(window, IDR_WATCH_MENU, static_cast<short>(LOWORD(lparam)),
                                  static_cast<short>(HIWORD(lparam)));
            return TRUE;
        case WM_SIZE:
            stretch_to_margin(window, IDC_WATCH_LIST);
            return TRUE;
        case WM_CLOSE:
            // CreateDialogParamA made a modeless dialog, which ends with DestroyWindow; EndDialog
            // is for modal ones.
            DestroyWindow(window);
            return TRUE;
        case WM_DESTROY:
            debug_window_closed(WIN_WATCH);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

HWND create_watch_window() {
    return CreateDialogParamA(resource_instance(), MAKEINTRESOURCEA(IDD_WATCH_WINDOW), nullptr, watch_window_proc, 0);
}

void refresh_watch_window() {
    HWND window = debug_windows[WIN_WATCH];
    if (!window) return;
    // The line after the last watch goes too: a removed watch's old line.
    refill_list_box(GetDlgItem(window, IDC_WATCH_LIST), watch_count,
                    [](unsigned i, char* out, std::size_t size) { watch_line_text(out, size, watches[i]); }, true);
}
