// Opening, closing and refreshing the debug windows. (The windows themselves come next.)
#include "debugger/debug_windows_win32.h"

HWND debug_windows[WINDOW_COUNT];

void open_debug_window(int) {}
void debug_window_closed(int index) { debug_windows[index] = nullptr; }
void refresh_debug_windows() {}
void destroy_debug_dialogs() { destroy_cond_bp_dialog(); }
void show_in_disasm_edit_box(const char*) {}
bool release_clipboard_block() { return true; }
