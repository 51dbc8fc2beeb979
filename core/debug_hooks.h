// The machine's hooks into the debugger: everything the CPU, the interrupt controller,
// the register I/O and the blitter call or test on the debugger's behalf. The machine
// declares them here and the debugger defines them (debugger/breakpoints.cpp,
// debugger/trace.cpp), so that core/, cpu/, video/ and sound/ include nothing of
// debugger/ or ui/. Each test on a hot path is one load and one branch while nothing is
// set: the breakpoint count, the trace file, the stop flag.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---- Run control ----
extern bool break_flag;  // the machine must stop before its next instruction
// The debugger stop: refreshes the debug windows and pumps messages until the machine
// may run, sleeping between pumps until a message comes; a quit message ends the wait
// and sets quit_requested.
void debugger_wait();

// ---- Breakpoint tests: a match stops the machine (break_flag) ----
extern uint16_t breakpoint_count;  // number of breakpoints; 0 disables every test
void check_exec_bp();
void check_mem_read_bp(uint16_t a, uint8_t v);
void check_mem_write_bp(uint16_t a, uint8_t v);
void check_reg_read_bp(uint8_t r, uint8_t v);
void check_reg_write_bp(uint8_t r, uint8_t v);

// ---- Debug messages ----
enum DebugMboxKind { MBOX_WRITE_ROM = 0, MBOX_ILLEGAL_INSTRUCTION = 2 };
extern bool mbox_wrrom;        // "MBOXwrrom": stop on writes to ROM
extern bool mbox_illegalinst;  // "MBOXillegalinst"
void debug_mbox(int kind, uint16_t a);

// ---- Trace log ----
enum : uint8_t {
    TRACE_ALL = 0x01, TRACE_CALLS = 0x02, TRACE_DMA = 0x04, TRACE_INT = 0x08, TRACE_UART = 0x10,
};
extern std::FILE* trace_file;  // tracing is on exactly while it is open
extern uint8_t trace_options;

inline bool tracing(uint8_t option) { return trace_file && (trace_options & option); }

// Writes text and a line feed.
void trace_write(const char* text);
// The instruction line for pc (cpu_step calls it while tracing): every instruction
// with "All Instructions.", else only CALL, CALS and RET with "Calls + Returns.".
void trace_instruction();
// "INT: " / "NMI: " line for source n (written while the Interrupts option is on).
void trace_interrupt(int n);
// "<before><byte><after>" as a UART line ("UARTT=41h", "Read 42h from UARTS").
void trace_uart(const char* before, uint8_t v, const char* after);
// The trace line of a transfer with the current registers, without the line feed:
// "DMA: ROM->VRAM (..O) Src:00h,10h->Dst:08h,20h Size:10h,08h DMPL:E4h DMBR:05h DMVP:00h".
// Writes at most size bytes (NUL included) and returns out.
char* dma_trace_text(char* out, std::size_t size);
