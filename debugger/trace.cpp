// Stub until the trace log is written.
#include "debugger/trace.h"
std::FILE* trace_file;
uint8_t trace_options;
bool open_trace(const char*) { return false; }
void close_trace() {}
void trace_write(const char*) {}
void trace_instruction() {}
void trace_interrupt(int) {}
