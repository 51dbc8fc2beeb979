// The "Conditional Breakpoint." dialog. (Not built yet.)
#include "debugger/debug_windows_win32.h"

void destroy_cond_bp_dialog() {}
