// The register window. (Not built yet.)
#include "debugger/debug_windows_win32.h"

HWND create_register_window() { return nullptr; }
void refresh_register_window() {}
