// Stub until start-up and reset are written.
#include "core/startup.h"
void start_up(const char*) {}
void parse_command_line(const char*) {}
void shut_down() {}
void machine_reset() {}
void load_full_kernel() {}
void load_test_kernel() {}
