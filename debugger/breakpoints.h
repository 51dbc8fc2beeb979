// Breakpoints, watches, debug messages and run control. The tests called from the
// CPU's hot path are declared in core/machine.h beside the memory access they guard.
#pragma once
#include <cstdint>

#include "core/machine.h"

extern bool break_flag;
extern bool run_permission;
extern bool mbox_illegalinst;  // "MBOXillegalinst"
extern bool mbox_nerom;        // "MBOXnerom": stored and shown only

void check_exec_bp();
void check_reg_read_bp(uint8_t r, uint8_t v);
void check_reg_write_bp(uint8_t r, uint8_t v);
void debugger_wait();
