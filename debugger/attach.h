// The debugger joins the machine: its breakpoint tests, stop, messages and trace lines go
// into the machine's hooks (core/debug_hooks.h). Every front end that links the debugger
// attaches it once, before the machine runs.
#pragma once

void attach_debugger();
