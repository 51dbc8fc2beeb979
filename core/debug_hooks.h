// The machine's hooks into a debugger: everything the CPU, the interrupt controller, the
// register I/O and the blitter test or call on a debugger's behalf. The machine owns the
// switches its hot paths test (the stop flag, the breakpoint count, the trace file, the
// message preferences): each test is one load and one branch while nothing is set. What
// a set switch calls goes through debugger_hooks, a table that does nothing until a
// debugger fills it in (attach_debugger), so the machine links and runs with no debugger.
#pragma once
#include <cstdint>
#include <cstdio>

// ---- Switches ----
extern bool break_flag;            // the machine must stop before its next instruction
extern uint16_t breakpoint_count;  // number of breakpoints; 0 disables every test
extern bool mbox_wrrom;            // "MBOXwrrom": stop on writes to ROM
extern bool mbox_illegalinst;      // "MBOXillegalinst"

enum : uint8_t {
    TRACE_ALL = 0x01, TRACE_CALLS = 0x02, TRACE_DMA = 0x04, TRACE_INT = 0x08, TRACE_UART = 0x10,
};
extern std::FILE* trace_file;  // tracing is on exactly while it is open
extern uint8_t trace_options;

inline bool tracing(uint8_t option) { return trace_file && (trace_options & option); }

enum DebugMboxKind { MBOX_WRITE_ROM = 0, MBOX_ILLEGAL_INSTRUCTION = 2 };

// ---- What a debugger supplies ----
struct DebuggerHooks {
    // The stop: the machine stands before its next instruction until it may run.
    void (*wait)();
    // Breakpoint tests: a match sets break_flag.
    void (*exec_bp)();
    void (*mem_read_bp)(uint16_t a, uint8_t v);
    void (*mem_write_bp)(uint16_t a, uint8_t v);
    void (*reg_read_bp)(uint8_t r, uint8_t v);
    void (*reg_write_bp)(uint8_t r, uint8_t v);
    // A debug message: a write to ROM or an illegal instruction at a.
    void (*mbox)(int kind, uint16_t a);
    // Trace lines: the instruction at pc, interrupt source n, a UART event
    // ("<before><byte><after>"), a DMA transfer with the current registers.
    void (*trace_instruction)();
    void (*trace_interrupt)(int n);
    void (*trace_uart)(const char* before, uint8_t v, const char* after);
    void (*trace_dma)();
    // A frame has ended (its picture, movie frame and sound are done).
    void (*frame)();
};
// The hooks in force; the machine's own do nothing (the stop clears break_flag and the
// machine runs on).
extern DebuggerHooks debugger_hooks;
extern const DebuggerHooks no_debugger_hooks;

// ---- The calls the machine makes ----
inline void debugger_wait() { debugger_hooks.wait(); }
inline void check_exec_bp() { debugger_hooks.exec_bp(); }
inline void check_mem_read_bp(uint16_t a, uint8_t v) { debugger_hooks.mem_read_bp(a, v); }
inline void check_mem_write_bp(uint16_t a, uint8_t v) { debugger_hooks.mem_write_bp(a, v); }
inline void check_reg_read_bp(uint8_t r, uint8_t v) { debugger_hooks.reg_read_bp(r, v); }
inline void check_reg_write_bp(uint8_t r, uint8_t v) { debugger_hooks.reg_write_bp(r, v); }
inline void debug_mbox(int kind, uint16_t a) { debugger_hooks.mbox(kind, a); }
// The instruction line for pc (cpu_step calls it while tracing): every instruction with
// "All Instructions.", else only CALL, CALS and RET with "Calls + Returns.".
inline void trace_instruction() { debugger_hooks.trace_instruction(); }
// "INT: " / "NMI: " line for source n (written while the Interrupts option is on).
inline void trace_interrupt(int n) { debugger_hooks.trace_interrupt(n); }
// "<before><byte><after>" as a UART line ("UARTT=41h", "Read 42h from UARTS").
inline void trace_uart(const char* before, uint8_t v, const char* after) { debugger_hooks.trace_uart(before, v, after); }
inline void trace_dma() { debugger_hooks.trace_dma(); }
inline void debugger_frame_end() { debugger_hooks.frame(); }
