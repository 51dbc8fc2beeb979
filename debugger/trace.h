// The trace log: one text line per event of the chosen kinds. The lines the machine
// writes (instructions, interrupts, UART, DMA), the options and tracing() are declared in
// core/debug_hooks.h, which this header includes.
#pragma once
#include "core/debug_hooks.h"

// Closes an open trace first; creates (or replaces) the named text file.
bool open_trace(const char* name);
// False when some of the log could not be written (a full disk); true with no trace open.
bool close_trace();
// The name of the open trace file ("" while tracing is off).
const char* trace_name();
