// Opening, closing and refreshing the debug windows, and what they share: the Window
// menu items of the main window, the common refresh and the clipboard block of Copy.
#include "platform/win32/debug_windows/debug_windows.h"

#include "debugger/disasm.h"
#include "debugger/disasm_view.h"
#include "platform/win32/main_window.h"
#include "platform/win32/resource.h"

HWND debug_windows[WINDOW_COUNT];
HGLOBAL clipboard_block;

namespace {

// The main window's Window menu item that opens each window.
constexpr UINT OPEN_ITEMS[WINDOW_COUNT] = {0, ID_WINDOW_DISASM, ID_WINDOW_REGISTER, ID_WINDOW_MEMORY,
                                           ID_WINDOW_WATCH, ID_WINDOW_BREAKPOINT};
HWND (*const CREATE[WINDOW_COUNT])() = {nullptr, create_disasm_window, create_register_window,
                                         create_memory_window, create_watch_window, create_breakpoint_window};

bool is_debug_window(int index) { return index > WIN_MAIN && index < WINDOW_COUNT; }

void enable_open_item(int index, bool enabled) {
    if (main_window) EnableMenuItem(GetMenu(main_window), OPEN_ITEMS[index], MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void refresh_if_open(int index, void (*refresh)()) {
    if (debug_windows[index]) refresh();
}

}  // namespace

void open_debug_window(int index) {
    if (!is_debug_window(index) || debug_windows[index]) return;
    HWND window = CREATE[index]();
    if (!window) return;
    debug_windows[index] = window;
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    enable_open_item(index, false);
    restore_window_place(index);
    refresh_debug_windows();
}

void debug_window_closed(int index) {
    if (!is_debug_window(index)) return;
    save_window_place(index);
    debug_windows[index] = nullptr;
    enable_open_item(index, true);
}

void refresh_debug_windows() {
    if (HWND disasm = debug_windows[WIN_DISASM]) {
        HWND bar = GetDlgItem(disasm, IDC_DISASM_SCROLL);
        const int position = disasm_scroll_position(view_address);
        if (GetScrollPos(bar, SB_CTL) != position) SetScrollPos(bar, SB_CTL, position, TRUE);
    }
    refresh_if_open(WIN_MEM, set_memory_scroll_position);
    // refresh_disasm(view_address): the rows, then the windows that read machine state,
    // with no breakpoint able to fire from their reads, then the breakpoint list.
    refresh_if_open(WIN_DISASM, refresh_disasm_window);
    without_breakpoints([] {
        refresh_if_open(WIN_REG, refresh_register_window);
        refresh_if_open(WIN_WATCH, refresh_watch_window);
        refresh_if_open(WIN_MEM, refresh_memory_window);
    });
    refresh_if_open(WIN_BP, refresh_breakpoint_window);
    refresh_program_windows();
}

void destroy_debug_dialogs() {
    destroy_prefs_dialog();
    destroy_cond_bp_dialog();
    destroy_program_windows();
}

bool release_clipboard_block() {
    if (!clipboard_block) return true;
    const bool freed = GlobalFree(clipboard_block) == nullptr;
    clipboard_block = nullptr;
    return freed;
}
