// The life of the process: start-up, command line, reset, kernel loading, shutdown.
#pragma once

void start_up(const char* command_line);
void parse_command_line(const char* command_line);
void shut_down();
void machine_reset();
// Debugger-menu kernel loads: images from the current directory, then a reset.
void load_full_kernel();
void load_test_kernel();
