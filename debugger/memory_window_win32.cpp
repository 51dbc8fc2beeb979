// The memory window. (Not built yet.)
#include "debugger/debug_windows_win32.h"

HWND create_memory_window() { return nullptr; }
void refresh_memory_window() {}
void set_memory_scroll_position() {}
