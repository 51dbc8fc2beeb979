// The watch window. (Not built yet.)
#include "debugger/debug_windows_win32.h"

HWND create_watch_window() { return nullptr; }
void refresh_watch_window() {}
