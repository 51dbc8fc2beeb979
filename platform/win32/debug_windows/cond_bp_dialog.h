// The "Conditional Breakpoint." dialog (template 124): modeless, at most one open.
#pragma once
#include <windows.h>

#include "debugger/cond_bp.h"

// The open dialog, null while it is closed.
extern HWND cond_bp_dialog;
// Opens the dialog with the opener's kind and boxes and the remembered read/write and
// any/number choices; nothing when it is already open.
void open_cond_bp_dialog(const CondBpRequest& request);
