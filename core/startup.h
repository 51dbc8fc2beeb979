// The life of the process: start-up, command line, reset, kernel loading, shutdown.
#pragma once

void start_up(const char* command_line);
void parse_command_line(const char* command_line);
// The work of parse_command_line without ending the process: returns the exit code
// that "/?" asks for (1, after the help and free_machine_memory), else -1.
int handle_command_line(const char* command_line);
// The text shut_down prints ("No error.").
extern const char* shutdown_text;
void shut_down();
void machine_reset();
// Debugger-menu kernel loads: images from the current directory, then a reset.
void load_full_kernel();
void load_test_kernel();
