// The machine's hooks into a debugger: everything the CPU, the interrupt controller, the
// register I/O and the blitter test or call on a debugger's behalf. The machine owns the
// switches its hot paths test (the stop flag, the breakpoint count, the trace file, the
// message preferences): each test is one load and one branch while nothing is set. What
// a set switch calls goes through debugger_hooks, a table that does nothing until a
// debugger fills it in (attach_debugger), so the machine links and runs with no debugger.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__GNUC__)
#define ZX_HOOKS_INLINE inline __attribute__((always_inline))
#else
#define ZX_HOOKS_INLINE inline
#endif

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

// ---- Following the program: calls, returns, interrupt entries, halts, the code/data log ----
// While watch_active is set the CPU runs builds that report every call, return, interrupt
// entry, halt and rise of the stack pointer to the debugger (the call stack and the
// profiler) and mark every byte they fetch, read and write in the code/data log. While
// it is clear none of that is built into the run.
extern bool watch_active;
// Set by a write of SYS, SPH or SPL while watching: the debugger looks at the stack
// pointer once the instruction has ended (stack_before is the pointer before the first
// such write of the instruction).
extern bool stack_moved;
extern uint16_t stack_before;

// The flags of the code/data log, one byte per byte of memory.
enum : uint8_t { LOG_OPCODE = 1, LOG_OPERAND = 2, LOG_READ = 4, LOG_WRITE = 8, LOG_DMA = 16 };
// A byte of the log: a type of its own, so that the compiler knows a mark changes no
// other state of the machine (a plain byte store may change anything).
enum class LogByte : uint8_t {};
ZX_HOOKS_INLINE void mark(LogByte& b, uint8_t flags) { b = static_cast<LogByte>(static_cast<uint8_t>(b) | flags); }
// Two neighbouring bytes (a word operand, a register pair, a word in memory) with one OR.
ZX_HOOKS_INLINE void mark_two(LogByte* b, uint8_t flags) {
    uint16_t w;
    std::memcpy(&w, b, 2);
    w = static_cast<uint16_t>(w | flags * 0x0101u);
    std::memcpy(b, &w, 2);
}
// Where the marks go: the shadow of the machine's memory (log_of, core/machine.h).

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
    // Following the program (while watch_active), at machine time `time` (machine_time),
    // or at the cycle counter `cycles` of the line (what machine_time takes): a call from
    // the instruction at site to target, its return address just pushed at the stack
    // pointer; a RET or an IRET, its return address two bytes below the stack pointer now;
    // a rise of the stack pointer from `from` by a POP, POPW or a register write; the entry
    // of interrupt source n at pc `from`, its frame pushed; the CPU halting (true) or waking;
    // a reset, a loaded state or a change of the stack mode, after which the old stack means
    // nothing (the machine's clock read `before` it and reads `after` it). The two of most
    // of a run take what the CPU has in hand, so that the logged run gives up little for them.
    void (*call)(uint16_t site, uint16_t target, uint16_t cycles);
    void (*ret)(bool from_interrupt, uint16_t cycles);
    void (*stack_rose)(uint16_t from, uint64_t time);
    void (*interrupt)(int n, uint16_t from, uint64_t time);
    void (*halt)(bool halted, uint64_t time);
    void (*restart)(uint64_t before, uint64_t after);
    // The history took a checkpoint at CPU step `steps`, or put the machine back at the
    // checkpoint of step `steps` (the machine's clock read `before` it and reads `after`
    // it): the debugger keeps what it follows with each checkpoint and takes it back.
    void (*checkpoint)(uint64_t steps);
    void (*rewound)(uint64_t steps, uint64_t before, uint64_t after);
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
inline void watch_call(uint16_t site, uint16_t target, uint16_t cycles) { debugger_hooks.call(site, target, cycles); }
inline void watch_return(bool from_interrupt, uint16_t cycles) { debugger_hooks.ret(from_interrupt, cycles); }
inline void watch_stack_rose(uint16_t from, uint64_t time) { debugger_hooks.stack_rose(from, time); }
inline void watch_interrupt(int n, uint16_t from, uint64_t time) { debugger_hooks.interrupt(n, from, time); }
inline void watch_halt(bool halted, uint64_t time) { debugger_hooks.halt(halted, time); }
inline void watch_restart(uint64_t before, uint64_t after) { debugger_hooks.restart(before, after); }
inline void watch_checkpoint(uint64_t steps) { debugger_hooks.checkpoint(steps); }
inline void watch_rewound(uint64_t steps, uint64_t before, uint64_t after) {
    debugger_hooks.rewound(steps, before, after);
}
