/*
 * Holds the switches the machine tests and the table it calls a debugger through. Static storage
 * starts the switches at zero, so nothing stops or traces. The table starts filled with empty
 * functions, so callers need no null test.
 */
#include "core/debug_hooks.h"

bool break_flag;
uint16_t breakpoint_count;
bool mbox_wrrom, mbox_illegalinst;
std::FILE* trace_file;
uint8_t trace_options;
bool watch_active;
bool stack_moved;
uint16_t stack_before;

namespace {
// With no debugger a stop has nothing to wait for.
void no_wait() { break_flag = false; }
void no_exec_bp() {}
void no_data_bp(uint16_t, uint8_t) {}
void no_reg_bp(uint8_t, uint8_t) {}
void no_mbox(int, uint16_t) {}
void no_trace() {}
void no_trace_interrupt(int) {}
void no_trace_uart(const char*, uint8_t, const char*) {}
void no_call(uint16_t, uint16_t, uint16_t) {}
void no_return(bool, uint16_t) {}
void no_stack_rose(uint16_t, uint64_t) {}
void no_interrupt(int, uint16_t, uint64_t) {}
void no_halt(bool, uint64_t) {}
void no_restart(uint64_t, uint64_t) {}
void no_checkpoint(uint64_t) {}
void no_rewound(uint64_t, uint64_t, uint64_t) {}
}  // namespace

// Entries go by position, in the member order of DebuggerHooks; no_trace stands for
// trace_instruction, trace_dma and frame.
constexpr DebuggerHooks no_debugger_hooks = {
    no_wait,       no_exec_bp, no_data_bp,    no_data_bp, no_reg_bp, no_reg_bp,    no_mbox,    no_trace,
    no_trace_interrupt, no_trace_uart, no_trace, no_trace, no_call, no_return, no_stack_rose, no_interrupt, no_halt,
    no_restart, no_checkpoint, no_rewound};
// Copied from a constant, so it is filled before any static constructor runs.
DebuggerHooks debugger_hooks = no_debugger_hooks;
