// The breakpoint window. (Not built yet.)
#include "debugger/debug_windows_win32.h"

HWND create_breakpoint_window() { return nullptr; }
void refresh_breakpoint_window() {}
