// The disassembly window. (Not built yet.)
#include "debugger/debug_windows_win32.h"

HWND create_disasm_window() { return nullptr; }
void refresh_disasm_window() {}
