// The trace log: one text line per event of the chosen kinds.
#pragma once
#include <cstdint>
#include <cstdio>

enum : uint8_t {
    TRACE_ALL = 0x01, TRACE_CALLS = 0x02, TRACE_DMA = 0x04, TRACE_INT = 0x08, TRACE_UART = 0x10,
};
extern std::FILE* trace_file;  // tracing is on exactly while it is open
extern uint8_t trace_options;

inline bool tracing(uint8_t option) { return trace_file && (trace_options & option); }

// Closes an open trace first; creates (or replaces) the named text file.
bool open_trace(const char* name);
// False when some of the log could not be written (a full disk); true with no trace open.
bool close_trace();
// The name of the open trace file ("" while tracing is off).
const char* trace_name();
// Writes text and a line feed.
void trace_write(const char* text);
// The instruction line for pc (cpu_step calls it while tracing): every instruction
// with "All Instructions.", else only CALL, CALS and RET with "Calls + Returns.".
void trace_instruction();
// "INT: " / "NMI: " line for source n (written while the Interrupts option is on).
void trace_interrupt(int n);
