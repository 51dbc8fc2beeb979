// Stub until breakpoints are written.
#include "debugger/breakpoints.h"
uint16_t breakpoint_count;
bool mbox_wrrom, mbox_illegalinst, mbox_nerom, break_flag, run_permission;
void check_mem_read_bp(uint16_t, uint8_t) {}
void check_mem_write_bp(uint16_t, uint8_t) {}
void debug_mbox(int, uint16_t) {}
void check_exec_bp() {}
void check_reg_read_bp(uint8_t, uint8_t) {}
void check_reg_write_bp(uint8_t, uint8_t) {}
void debugger_wait() {}
