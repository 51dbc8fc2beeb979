/*
 * Fills the machine's table of debugger hooks with this debugger's functions, then lets the
 * call-stack code decide which of its own reports stay there.
 */
#include "debugger/attach.h"

#include "debugger/breakpoints.h"
#include "debugger/call_stack.h"
#include "debugger/trace.h"

void attach_debugger() {
    debugger_hooks = {wait_at_stop,
                      test_exec_breakpoints,
                      test_mem_read_breakpoints,
                      test_mem_write_breakpoints,
                      test_reg_read_breakpoints,
                      test_reg_write_breakpoints,
                      show_debug_mbox,
                      write_instruction_line,
                      write_interrupt_line,
                      write_uart_line,
                      write_dma_line,
                      [] {},
                      report_call_entered,
                      report_return_taken,
                      report_stack_rose,
                      report_interrupt_entered,
                      report_halt,
                      report_restart,
                      report_checkpoint,
                      report_rewound};
    // Must follow the assignment: while nobody follows the calls, it puts the no-op hooks back
    // over the eight call reports just stored.
    take_call_reports();
}
