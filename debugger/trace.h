// The trace log: one text line per event of the chosen kinds. The file and the options
// that the machine tests are the machine's (core/debug_hooks.h, included here); the lines
// below are what attach_debugger puts into its trace hooks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/debug_hooks.h"
#include "core/file_io.h"

// Closes an open trace first; starts the named text file. The log goes to a temporary
// file beside it until the trace is closed, so that the file it replaces stays whole
// until then (also when the program is killed).
bool open_trace(const char* name);
// Ends the trace and puts the log in place of its name; false when some of it could
// not be written (a full disk), and the old file then stays. True with no trace open.
bool close_trace();
// Ends the trace and hands its file over unfinished, for a caller that replaces it
// together with other outputs (or not at all).
StagedFile end_trace();
// The name of the open trace file ("" while tracing is off).
const char* trace_name();

// Writes text and a line feed.
void trace_write(const char* text);
// The instruction line for pc: every instruction with "All Instructions.", else only
// CALL, CALS and RET with "Calls + Returns.".
void write_instruction_line();
// "INT: " / "NMI: " line for source n, while the Interrupts option is on.
void write_interrupt_line(int n);
// "<before><byte><after>" ("UARTT=41h", "Read 42h from UARTS").
void write_uart_line(const char* before, uint8_t v, const char* after);
// The line of a DMA transfer with the current registers.
void write_dma_line();
// That line without the line feed:
// "DMA: ROM->VRAM (..O) Src:00h,10h->Dst:08h,20h Size:10h,08h DMPL:E4h DMBR:05h DMVP:00h".
// Writes at most size bytes (NUL included) and returns out.
char* dma_trace_text(char* out, std::size_t size);

// A list of trace options as the command line and the console name them: "all" (every
// line: instructions, DMA, interrupts, UART), "calls", "dma", "int", "uart", separated by
// commas. False for an unknown word or an empty list.
bool parse_trace_options(const std::string& list, uint8_t* bits);
