// The debugger's seam to the front end that shows its windows: what the debugger asks of
// the views. Every front end implements it beside core/host.h (a front end without
// windows does nothing).
#pragma once

// The machine stopped in the debugger: the views are brought to the stop (the
// disassembly follows pc while View PC is on, disasm_view_at_stop) and redrawn.
void host_show_stop();
// Redraw every open debug window from the machine state.
void host_refresh_debug_windows();
// Open the breakpoint or the watch window if it is closed.
void host_open_breakpoint_window();
void host_open_watch_window();
